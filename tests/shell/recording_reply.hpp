#pragma once
// A reply that keeps what a plugin answered, for tests that call plugins
// directly on a GLib main loop.

#include <glib.h>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "shell/invocation.hpp"

namespace varnoket::shell::testing {

class RecordingReply final : public Reply {
 public:
  void value_json(const std::string& json) override { set(json, false); }
  void error(const std::string& text) override { set(text, true); }
  void bytes(const std::vector<std::uint8_t>& data) override { set(std::string(data.begin(), data.end()), false); }

  bool answered() const {
    std::lock_guard lock(mutex_);
    return answer_.has_value();
  }
  bool failed() const {
    std::lock_guard lock(mutex_);
    return failed_;
  }
  std::string answer() const {
    std::lock_guard lock(mutex_);
    return answer_.value_or("");
  }

 private:
  void set(std::string text, bool failed) {
    std::lock_guard lock(mutex_);
    answer_ = std::move(text);
    failed_ = failed;
  }
  mutable std::mutex mutex_;
  std::optional<std::string> answer_;
  bool failed_ = false;
};

// Runs the default main context until done() holds or timeout_ms passed.
template <class Done>
bool run_loop_until(Done done, unsigned timeout_ms) {
  const gint64 end = g_get_monotonic_time() + gint64(timeout_ms) * 1000;
  while (!done()) {
    if (g_get_monotonic_time() >= end) return false;
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(1000);
  }
  return true;
}

// Runs the default main context for ms milliseconds.
inline void run_loop_for(unsigned ms) {
  run_loop_until([] { return false; }, ms);
}

}  // namespace varnoket::shell::testing
