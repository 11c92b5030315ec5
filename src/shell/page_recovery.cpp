#include "shell/page_recovery.hpp"

#include <algorithm>

namespace varnoket::shell {
namespace {

// Trouble that begins while the page loads again, or within this time after
// it has, came with the load itself: loading once more would only repeat it.
// Counted from the end of the load, not from asking for it: on a busy
// computer the load alone takes longer than this.
constexpr gint64 kAgainAtOnceUs = gint64{15} * G_USEC_PER_SEC;

bool counts(gint64 recovered_us, gint64 now_us) { return now_us - recovered_us < kRecoveriesWindowUs; }

}  // namespace

// A page that comes up again and then hangs or dies a little later each time
// (a document that freezes it whenever it is opened, a crash some seconds
// into each load) passes the rule of trouble at once, and would be loaded
// again for ever: a hang every minute and a quarter, a crash every quarter of
// a minute, each taking what was scanned meanwhile. An honest page is not
// recovered even once in a working day; three times in ten minutes is
// trouble that comes back with the work, and the fourth ends on the message.
PageStep next_step(PageTrouble trouble, gint64 began_us, const std::optional<PageReload>& reload,
                   const std::vector<gint64>& recovered_us) {
  if (reload && (!reload->loaded_us || began_us - *reload->loaded_us < kAgainAtOnceUs)) return PageStep::show_stopped;
  const auto recent =
      std::count_if(recovered_us.begin(), recovered_us.end(), [began_us](gint64 at) { return counts(at, began_us); });
  if (recent >= kMostRecoveries) return PageStep::show_given_up;
  return trouble == PageTrouble::unanswered ? PageStep::reload_told : PageStep::reload;
}

void remember_recovery(std::vector<gint64>& recovered_us, gint64 now_us) {
  std::erase_if(recovered_us, [now_us](gint64 at) { return !counts(at, now_us); });
  recovered_us.push_back(now_us);
}

}  // namespace varnoket::shell
