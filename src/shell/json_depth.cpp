#include "shell/json_depth.hpp"

#include <nlohmann/json.hpp>

namespace varnoket::shell {
namespace {

// The name of the argument as the page wrote it, unescaped when possible.
std::string key_text(std::string_view quoted) {
  auto parsed = nlohmann::json::parse(quoted, nullptr, false);
  return parsed.is_string() ? parsed.get<std::string>() : std::string(quoted.substr(1, quoted.size() - 2));
}

// The top-level key under which the text first nests deeper than the limit
// (empty when the nesting starts outside any key); none when it never does.
std::optional<std::string_view> too_deep_under(std::string_view json) {
  int depth = 0;
  bool in_string = false;
  bool escaped = false;
  std::size_t string_start = 0;
  std::string_view last_string;  // the last text at the top level
  std::string_view key;
  for (std::size_t i = 0; i < json.size(); ++i) {
    const char c = json[i];
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
        if (depth == 1) last_string = json.substr(string_start, i + 1 - string_start);
      }
      continue;
    }
    switch (c) {
      case '"':
        in_string = true;
        string_start = i;
        break;
      case ':':
        if (depth == 1) key = last_string;
        break;
      case '{':
      case '[':
        if (++depth > kMaxJsonDepth) return key;
        break;
      case '}':
      case ']':
        --depth;
        break;
      default:
        break;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> deep_nesting_refusal(std::string_view command, std::string_view args_json) {
  const auto key = too_deep_under(args_json);
  if (!key) return std::nullopt;
  const std::string name = key->empty() ? std::string("arguments") : key_text(*key);
  return "invalid args `" + name + "` for command `" + std::string(command) + "`: the value is nested deeper than " +
         std::to_string(kMaxJsonDepth) + " levels";
}

bool nests_too_deep(std::string_view json) { return too_deep_under(json).has_value(); }

}  // namespace varnoket::shell
