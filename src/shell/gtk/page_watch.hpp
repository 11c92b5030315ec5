#pragma once
// Keeps a window's page alive when the engine's web process behind it dies or
// stops answering: the page is loaded again (what it keeps brings the worker
// back to where they were). A process that has not answered for the limit
// (the window's input, or the host's own question when nobody is at the keys) is
// ended by the host first, and the page loaded again is told so, to tell the
// worker. A page whose trouble comes back at once would only go round in a
// loop, so the window then says so plainly instead of showing a dead frame.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace varnoket::shell {

// The longest the page may go without answering before the host ends it:
// well past the longest spell measured in honest heavy work (start-up, a
// 5,000-position document opened and scanned) beside one busy process per
// core, and short enough that a worker who waits is not left before a frozen
// window for long.
inline constexpr guint kUnansweredLimitS = 60;

// Gives the widget to put in the window in the view's place.
GtkWidget* watch_page(WebKitWebView* view, guint unanswered_limit_s);

}  // namespace varnoket::shell
