#pragma once
// Watches whether the engine's web process behind a view answers. The engine
// reports a spell without answers once the process has left something the
// window sent it (a key, a click, a load) unanswered for a few seconds, and
// ends the spell when the answer comes. A spell that lasts the limit of the
// page's own time (not the time the host's loop was held) is handed on,
// once, with the moment the engine first reported it.

#include <webkit2/webkit2.h>

#include <functional>

namespace varnoket::shell {

using Overdue = std::function<void(gint64 began_us)>;

void watch_answers(WebKitWebView* view, guint limit_s, Overdue overdue);

}  // namespace varnoket::shell
