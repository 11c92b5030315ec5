#include "shell/page_recovery.hpp"

namespace varnoket::shell {
namespace {

// Trouble that begins while the page loads again, or within this time after
// it has, came with the load itself: loading once more would only repeat it.
// Counted from the end of the load, not from asking for it: on a busy
// computer the load alone takes longer than this.
constexpr gint64 kAgainAtOnceUs = gint64{15} * G_USEC_PER_SEC;

}  // namespace

PageStep next_step(PageTrouble trouble, gint64 began_us, const std::optional<PageReload>& reload) {
  if (reload && (!reload->loaded_us || began_us - *reload->loaded_us < kAgainAtOnceUs)) return PageStep::show_stopped;
  return trouble == PageTrouble::unanswered ? PageStep::reload_told : PageStep::reload;
}

}  // namespace varnoket::shell
