#pragma once
// How long the page has had to answer the host. Native commands and the
// host's own dialogs run on the host's loop, and while one holds it (a print
// that takes a minute, a signing tool that does not answer) the page's answer
// waits in the queue behind the host's next tick: that wait was not the
// page's. Time counts only while the host's ticks come when due; a tick that
// comes late says the loop was held, and the wait begins again from it.

#include <glib.h>

namespace varnoket::shell {

// A tick this far past its due time came late because the loop was held, not
// because a busy computer ran it a little after its time.
inline constexpr gint64 kLateTickUs = gint64{5} * G_USEC_PER_SEC;

class PageTime {
 public:
  // every_us: how often the host ticks while it waits.
  explicit PageTime(gint64 every_us) : every_us_(every_us) {}

  // The wait begins now: a question asked, a spell reported.
  void begin(gint64 now_us) {
    since_us_ = now_us;
    last_tick_us_ = now_us;
  }

  // One of the host's ticks; false when it came late, and the wait then
  // begins again from it.
  bool tick(gint64 now_us);

  // What the page has had of the wait by now.
  gint64 had_us(gint64 now_us) const { return now_us - since_us_; }

 private:
  gint64 every_us_;
  gint64 since_us_ = 0;
  gint64 last_tick_us_ = 0;
};

}  // namespace varnoket::shell
