#pragma once
// The application's one web context: the page's web storage kept in the
// application's folders, the "app" scheme, no engine downloads, and for
// test runs the driver's sessions.

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "common/result.hpp"
#include "shell/asset_table.hpp"
#include "shell/gtk/gobject.hpp"

namespace varnoket::shell {

// Fails when the application's data folder cannot be made.
Result<GObjectPtr<WebKitWebContext>> make_web_context(const std::string& identifier, const AssetTable* assets);

// Lets WebKitWebDriver drive the program; a session asking for a web view
// gets the one first_view gives.
void allow_automation(WebKitWebContext* context, std::string product_name, std::function<WebKitWebView*()> first_view);

}  // namespace varnoket::shell
