// The engine's allocator hands pages the page freed back to the system once
// they have lain unused for 300 ms, checking ten times a second. A worker
// scans a code every second or so, and each scan allocates again what the
// last one freed: every code then took its pages back from the system, page
// fault by page fault, after they had been returned one system call at a
// time, each call interrupting every core that ran the process. Measured
// while scanning: half of those calls gone, and a fifth of the page's main
// thread with them. Pages unused for seconds still go back, so a worker's
// pause or a left screen costs no memory for longer than that.
//
// Each check walks the allocation caches of all the process's threads, and
// while pages wait out their seconds every check finds more to wait for, so
// the checks never pause while the worker scans: at ten a second, 5-7 ms of
// CPU a code at a code every two seconds. Three checks a second save 4-7 ms
// of it; once a second saved more, but the large document's web process
// then stayed 11 MiB larger.

#include <dlfcn.h>

#include <cstdint>

#include "web_process.hpp"

namespace {

// Longer than a worker's pace between codes, short beside a pause in the work.
constexpr std::uint64_t kUnusedForNs = 5'000'000'000ull;
constexpr double kCheckEveryMs = 300.;

}  // namespace

void keep_freed_pages_while_working() {
  // The allocator's own settings, read on each of its rounds; an engine
  // without them keeps its own pace.
  if (auto* unused_for = static_cast<std::uint64_t*>(dlsym(RTLD_DEFAULT, "pas_scavenger_max_epoch_delta")))
    *unused_for = kUnusedForNs;
  if (auto* check_every = static_cast<double*>(dlsym(RTLD_DEFAULT, "pas_scavenger_period_in_milliseconds")))
    *check_every = kCheckEveryMs;
}
