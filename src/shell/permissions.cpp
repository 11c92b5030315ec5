/*
 * Splits a plugin call's name at its first bar into views of the caller's text, which must outlive
 * them.
 */
#include "shell/permissions.hpp"

namespace varnoket::shell {

bool split_plugin_call(std::string_view name, PluginCall& out) {
  constexpr std::string_view prefix = "plugin:";
  if (name.substr(0, prefix.size()) != prefix) return false;
  name.remove_prefix(prefix.size());
  auto bar = name.find('|');
  // Neither half may be empty; on refusal out keeps its old value.
  if (bar == std::string_view::npos || bar == 0 || bar + 1 == name.size()) return false;
  out = {name.substr(0, bar), name.substr(bar + 1)};
  return true;
}

}  // namespace varnoket::shell
