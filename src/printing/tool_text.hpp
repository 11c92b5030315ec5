#pragma once
// Reading the line-oriented output of the CUPS tools.

#include <string>
#include <string_view>
#include <vector>

namespace varnoket::printing {

// Lines end at "\n"; a trailing "\r" is dropped. A final line without "\n" counts.
std::vector<std::string_view> output_lines(std::string_view text);

std::string_view trim(std::string_view text);

// White-space-separated words.
std::vector<std::string_view> words(std::string_view text);

std::string ascii_lower(std::string_view text);

}  // namespace varnoket::printing
