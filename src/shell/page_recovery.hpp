#pragma once
// What the window does when its page stops: the engine's web process behind
// it died, or it stopped answering for longer than any honest busy spell and
// the host ended it. Either way the page is loaded again and brings back what
// it keeps; but a page whose trouble begins again at once after it was loaded
// again would only go round in a loop, and the window then says so instead.

#include <glib.h>

#include <optional>

namespace varnoket::shell {

enum class PageTrouble { died, unanswered };

enum class PageStep {
  reload,
  // Loaded again with a word to the worker that the window was restarted:
  // what they did while it did not answer was never taken.
  reload_told,
  show_stopped,
};

// The page's last load after a trouble: when it had loaded, once it has.
struct PageReload {
  std::optional<gint64> loaded_us;
};

// began_us: when the trouble began (a spell without answers begins when the
// engine first reported it, not when the host gave up on it); reload: the
// page's last load after a trouble, if ever. Monotonic microseconds.
PageStep next_step(PageTrouble trouble, gint64 began_us, const std::optional<PageReload>& reload);

}  // namespace varnoket::shell
