#pragma once
// A guard run on every call's arguments before anything parses them. The JSON
// library copies and frees values recursively, so a value nested tens of
// thousands deep would overflow the stack; such a value is refused first by
// a scan that keeps no stack of its own.

#include <optional>
#include <string>
#include <string_view>

namespace varnoket::shell {

inline constexpr int kMaxJsonDepth = 256;

// The refusal for a call whose arguments nest deeper than kMaxJsonDepth,
// naming the argument; none when they do not.
std::optional<std::string> deep_nesting_refusal(std::string_view command, std::string_view args_json);

}  // namespace varnoket::shell
