#include "shell/json_depth.hpp"

#include <nlohmann/json.hpp>

namespace varnoket::shell {
namespace {

// The name of the argument as the page wrote it, unescaped when possible.
std::string key_text(std::string_view quoted) {
  auto parsed = nlohmann::json::parse(quoted, nullptr, false);
  return parsed.is_string() ? parsed.get<std::string>() : std::string(quoted.substr(1, quoted.size() - 2));
}

}  // namespace

std::optional<std::string> deep_nesting_refusal(std::string_view command, std::string_view args_json) {
  int depth = 0;
  bool in_string = false;
  bool escaped = false;
  std::size_t string_start = 0;
  std::string_view last_string;  // the last text at the arguments' own level
  std::string_view key;
  for (std::size_t i = 0; i < args_json.size(); ++i) {
    const char c = args_json[i];
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
        if (depth == 1) last_string = args_json.substr(string_start, i + 1 - string_start);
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
        if (++depth > kMaxJsonDepth) {
          const std::string name = key.empty() ? std::string("arguments") : key_text(key);
          return "invalid args `" + name + "` for command `" + std::string(command) +
                 "`: the value is nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
        }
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

}  // namespace varnoket::shell
