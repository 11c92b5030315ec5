#pragma once
// The "app" scheme: the application's embedded files, served to the web
// views of one web context.

#include <webkit2/webkit2.h>

#include <string_view>

#include "shell/asset_table.hpp"

namespace varnoket::shell {

// An address of the application's own files (under kAppOrigin).
bool is_app_address(std::string_view uri);

// Serves assets under kAppOrigin as a secure, CORS-enabled scheme; without
// assets every address is not found. The table outlives the context.
void serve_app_scheme(WebKitWebContext* context, const AssetTable* assets);

}  // namespace varnoket::shell
