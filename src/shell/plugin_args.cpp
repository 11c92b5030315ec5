/*
 * Parses a call's arguments once into an ordered JSON object, which the getters then search by
 * key; text and integer answer a missing key or a wrong type with a failure.
 */
#include "shell/plugin_args.hpp"

namespace varnoket::shell {

Result<PluginArgs> PluginArgs::parse(std::string_view json) {
  if (json.empty()) return PluginArgs(nlohmann::ordered_json::object());
  // With exceptions turned off, malformed text yields a discarded value, which the check below
  // turns into a failure.
  nlohmann::ordered_json args = nlohmann::ordered_json::parse(json, nullptr, false);
  if (args.is_discarded() || !args.is_object()) return fail("the arguments are not a JSON object");
  return PluginArgs(std::move(args));
}

bool PluginArgs::has(const char* key) const {
  auto it = args_.find(key);
  // A key sent as null counts as absent.
  return it != args_.end() && !it->is_null();
}

Result<std::string> PluginArgs::text(const char* key) const {
  auto it = args_.find(key);
  if (it == args_.end() || !it->is_string()) return fail(std::string("the argument ") + key + " must be a string");
  return it->get<std::string>();
}

Result<std::int64_t> PluginArgs::integer(const char* key) const {
  auto it = args_.find(key);
  // The type must be an integer, not just the value: 3.0 is parsed as a float and refused.
  if (it == args_.end() || !it->is_number_integer())
    return fail(std::string("the argument ") + key + " must be a whole number");
  return it->get<std::int64_t>();
}

nlohmann::ordered_json PluginArgs::value(const char* key) const {
  auto it = args_.find(key);
  return it == args_.end() ? nlohmann::ordered_json() : *it;
}

}  // namespace varnoket::shell
