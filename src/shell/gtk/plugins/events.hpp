#pragma once
// Event subscriptions of the page. The page registers a listener per event
// name and removes it with the id it got; on the desktop nothing emits the
// events the page listens to (such as "deep-link://new-url").

#include <map>
#include <set>
#include <string>

#include "shell/gtk/application.hpp"

namespace varnoket::shell {

class EventPlugin final : public Plugin {
 public:
  std::string_view name() const override { return "event"; }
  void handle(std::string_view operation, const std::string& args_json, const std::shared_ptr<Reply>& reply) override;

 private:
  std::map<std::string, std::set<std::int64_t>, std::less<>> listeners_;
  std::int64_t next_id_ = 1;
};

}  // namespace varnoket::shell
