#pragma once
// A guard run on every JSON text the program takes in (a call's arguments, a
// kept file) before anything parses it. The JSON library copies and writes
// values recursively, so a value nested tens of thousands deep would overflow
// the stack; such a text is refused first by a scan that keeps no stack of
// its own.

#include <optional>
#include <string>
#include <string_view>

namespace varnoket::shell {

inline constexpr int kMaxJsonDepth = 256;

// The refusal for a call whose arguments nest deeper than kMaxJsonDepth,
// naming the argument; none when they do not.
std::optional<std::string> deep_nesting_refusal(std::string_view command, std::string_view args_json);

// True when the text nests deeper than kMaxJsonDepth.
bool nests_too_deep(std::string_view json);

}  // namespace varnoket::shell
