#pragma once
// The one UTF-8 decoder of the program. Text from outside (tool output, file
// names, font tags, request paths) is read lossily: each broken sequence is
// replaced by one U+FFFD up to the first byte that cannot continue it, and
// that byte starts afresh (the maximal-subpart rule of Unicode).

#include <string>
#include <string_view>

namespace varnoket {

std::u32string decode_utf8_lossy(std::string_view bytes);
// The bytes as valid UTF-8, broken sequences replaced.
std::string lossy_utf8(std::string_view bytes);
bool is_valid_utf8(std::string_view bytes);
void append_utf8(std::string& out, char32_t cp);

}  // namespace varnoket
