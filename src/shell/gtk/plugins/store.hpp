#pragma once
// Key-value stores of the page, one JSON file each in the application's data
// folder. A change is written a short while after the last change (every
// change restarts the wait), at once on "save", and again when the
// application ends. Files are written off the event loop, one at a time and
// in order, so the newest content always lands last. A file that cannot be
// read is set aside and its store starts afresh; "set_aside" answers, once,
// the name it was set aside under.

#include <filesystem>
#include <memory>

#include "shell/shell.hpp"

namespace varnoket::shell {

class StorePlugin final : public Plugin {
 public:
  static constexpr unsigned kWriteDelayMs = 100;

  // folder: where the store files live; empty means the application's data
  // folder, known once the shell has its context.
  explicit StorePlugin(std::filesystem::path folder = {}, unsigned write_delay_ms = kWriteDelayMs);
  ~StorePlugin() override;

  std::string_view name() const override { return "store"; }
  Result<void> setup(Shell& shell) override;
  void handle(std::string_view operation, const std::string& args_json, const std::shared_ptr<Reply>& reply) override;
  // Writes every open store, waiting for writes already under way.
  void on_exit() override;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace varnoket::shell
