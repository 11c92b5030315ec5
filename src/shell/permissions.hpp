#pragma once
// Which shell services the application's own pages may call. Plugin calls
// travel as "plugin:<plugin>|<operation>"; anything not listed is refused.

#include <initializer_list>
#include <set>
#include <string>
#include <string_view>

namespace varnoket::shell {

class Permissions {
 public:
  Permissions() = default;
  Permissions(std::initializer_list<std::string> allowed) : allowed_(allowed) {}

  void allow(std::string command) { allowed_.insert(std::move(command)); }
  bool allows(std::string_view command) const { return allowed_.find(command) != allowed_.end(); }

 private:
  std::set<std::string, std::less<>> allowed_;
};

// "plugin:store|set" -> {"store", "set"}; nothing for other names.
struct PluginCall {
  std::string_view plugin;
  std::string_view operation;
};
bool split_plugin_call(std::string_view name, PluginCall& out);

}  // namespace varnoket::shell
