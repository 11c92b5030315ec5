#pragma once
// Keeps a window's page alive when the engine's web process behind it dies:
// the page is loaded again (what it keeps brings the worker back to where
// they were). A page that dies again at once would only die in a loop, so
// the window then says so plainly instead of showing a dead frame.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace varnoket::shell {

// Gives the widget to put in the window in the view's place.
GtkWidget* watch_page(WebKitWebView* view);

}  // namespace varnoket::shell
