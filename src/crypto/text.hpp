#pragma once
// Small text helpers for the tools' output: trimming, case folding of the
// alphabets the listings use (Latin and Cyrillic) and lines.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/utf8.hpp"

namespace varnoket::crypto {

std::string trim(std::string_view text);
std::string ascii_lower(std::string_view text);
// Case mapping of ASCII, Latin-1 letters and Cyrillic; other characters stay.
std::string unicode_lower(std::string_view text);
std::string unicode_upper(std::string_view text);
std::string display_path(const std::filesystem::path& path);
// Cut at '\n'; a '\r' before it is dropped.
std::vector<std::string> split_lines(std::string_view text);
bool is_hex_digit(char c);

}  // namespace varnoket::crypto
