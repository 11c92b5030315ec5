#pragma once
// UTF-8 decoding for font lookups; broken sequences become U+FFFD, as a
// lossy text conversion does, so every byte string has a defined meaning.

#include <string>
#include <string_view>
#include <vector>

namespace varnoket::ttf {

std::u32string decode_utf8(std::string_view text);

// The bytes as text, each broken sequence replaced by U+FFFD.
std::string lossy_utf8(std::string_view bytes);

}  // namespace varnoket::ttf
