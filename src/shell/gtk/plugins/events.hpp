#pragma once
// Events between the shell and the page. The page registers a listener per
// event name and gets an id; an event emitted (by the page, to every window
// or to one window by its label) reaches the handlers the page keeps for it
// in a registry placed in every page. On the desktop nothing of the shell
// emits the events the page listens to (such as "deep-link://new-url").

#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "shell/shell.hpp"

namespace varnoket::shell {

class EventPlugin final : public Plugin {
 public:
  std::string_view name() const override { return "event"; }
  Result<void> setup(Shell& shell) override;
  std::string page_script() const override;
  void handle(std::string_view operation, const std::string& args_json, const std::shared_ptr<Reply>& reply) override;

 private:
  void deliver(Window& window, const std::string& event, const nlohmann::ordered_json& payload) const;

  Shell* shell_ = nullptr;
  std::map<std::string, std::set<std::int64_t>, std::less<>> listeners_;
  std::int64_t next_id_ = 1;
};

}  // namespace varnoket::shell
