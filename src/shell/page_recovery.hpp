#pragma once
// What the window does when its page stops: the engine's web process behind
// it died, or it stopped answering for longer than any honest busy spell and
// the host ended it. Either way the page is loaded again and brings back what
// it keeps; but a page whose trouble begins again at once after it was loaded
// again, or comes back after every load, would only go round in a loop, and
// the window then says so instead.

#include <glib.h>

#include <optional>
#include <vector>

namespace varnoket::shell {

enum class PageTrouble { died, unanswered };

enum class PageStep {
  reload,
  // Loaded again with a word to the worker that the window was restarted:
  // what they did while it did not answer was never taken.
  reload_told,
  // The trouble came with the last load itself.
  show_stopped,
  // The trouble keeps coming back after each load.
  show_given_up,
};

// The page's last load after a trouble: when it had loaded, once it has.
struct PageReload {
  std::optional<gint64> loaded_us;
};

// Loaded again after a trouble this many times within the window below, the
// page is not loaded once more.
inline constexpr int kMostRecoveries = 3;
inline constexpr gint64 kRecoveriesWindowUs = gint64{10} * 60 * G_USEC_PER_SEC;

// began_us: when the trouble began (a spell without answers begins when the
// engine first reported it, not when the host gave up on it); reload: the
// page's last load after a trouble, if ever; recovered_us: when the page was
// loaded again after each earlier trouble. Monotonic microseconds.
PageStep next_step(PageTrouble trouble, gint64 began_us, const std::optional<PageReload>& reload,
                   const std::vector<gint64>& recovered_us);

// Adds a recovery made now, forgetting those that no longer count.
void remember_recovery(std::vector<gint64>& recovered_us, gint64 now_us);

}  // namespace varnoket::shell
