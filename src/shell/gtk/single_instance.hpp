#pragma once
// One running instance per user: a second start hands its command line to
// the running one over the session bus and ends. A lock on the data folder
// keeps a second program off it even without a bus; a start that cannot
// hand over says so and fails, after waiting out a copy that is ending.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shell/folder_lock.hpp"
#include "shell/shell.hpp"

namespace varnoket::shell {

struct SingleInstanceNames {
  std::string bus_name;
  std::string object_path;
};
SingleInstanceNames single_instance_names(const std::string& identifier);

class SingleInstancePlugin final : public Plugin {
 public:
  // Runs in the first instance, on the event loop, for every later start.
  using Callback = std::function<void(Shell&, const std::vector<std::string>& args, const std::string& cwd)>;

  SingleInstancePlugin(Callback callback, std::vector<std::string> args);
  ~SingleInstancePlugin() override;

  std::string_view name() const override { return "single-instance"; }
  Result<void> setup(Shell& shell) override;
  void on_exit() override;

 private:
  struct Bus;
  // Gives this start's command line to the running instance.
  bool hand_over(Bus& bus) const;

  Callback callback_;
  std::vector<std::string> args_;
  std::unique_ptr<Bus> bus_;
  std::optional<FolderLock> folder_lock_;
};

}  // namespace varnoket::shell
