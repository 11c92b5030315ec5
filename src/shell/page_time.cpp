/*
 * Restarts the wait when a tick's gap from the previous one exceeds the period plus kLateTickUs.
 */
#include "shell/page_time.hpp"

namespace varnoket::shell {

bool PageTime::tick(gint64 now_us) {
  const bool late = now_us - last_tick_us_ > every_us_ + kLateTickUs;
  last_tick_us_ = now_us;
  if (late) since_us_ = now_us;
  return !late;
}

}  // namespace varnoket::shell
