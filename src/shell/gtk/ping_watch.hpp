#pragma once
// Watches whether the page itself answers, input or not. The engine reports a
// process that leaves the window's input unanswered, but a page busy for
// good with nobody at the keys sends nothing to leave unanswered: the host
// asks the page a trivial question of its own now and then, and a question
// left unanswered for the limit of the page's own time is handed on, once,
// with when it was asked. A question waited out while the host's loop was
// held is asked again instead.

#include <webkit2/webkit2.h>

#include "shell/gtk/answer_watch.hpp"

namespace varnoket::shell {

void watch_pings(WebKitWebView* view, guint limit_s, Overdue overdue);

}  // namespace varnoket::shell
