#pragma once
// Wording for "this JSON value is not what the argument needs", shared by the
// command bridge and the label-format reader so that every refusal reads alike.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace varnoket {

inline std::string describe_json_value(const nlohmann::json& v) {
  switch (v.type()) {
    case nlohmann::json::value_t::null:
      return "null";
    case nlohmann::json::value_t::boolean:
      return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
      return "integer `" + v.dump() + "`";
    case nlohmann::json::value_t::number_float:
      return "floating point `" + v.dump() + "`";
    case nlohmann::json::value_t::string:
      return "string " + v.dump();
    case nlohmann::json::value_t::array:
      return "sequence";
    case nlohmann::json::value_t::object:
      return "map";
    default:
      return "value";
  }
}

inline std::string json_mismatch(const nlohmann::json& v, std::string_view expected) {
  return "invalid type: " + describe_json_value(v) + ", expected " + std::string(expected);
}

inline std::string json_out_of_range(const nlohmann::json& v, std::string_view expected) {
  return "invalid value: " + describe_json_value(v) + ", expected " + std::string(expected);
}

}  // namespace varnoket
