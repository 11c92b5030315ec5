#pragma once
// Small text helpers for the tools' output: trimming, case folding of the
// alphabets the listings use (Latin and Cyrillic), UTF-8 checks and lines.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace varnoket::crypto {

std::string trim(std::string_view text);
std::string ascii_lower(std::string_view text);
// Case mapping of ASCII, Latin-1 letters and Cyrillic; other characters stay.
std::string unicode_lower(std::string_view text);
std::string unicode_upper(std::string_view text);
bool is_valid_utf8(std::string_view bytes);
// Invalid UTF-8 sequences become U+FFFD.
std::string lossy_utf8(std::string_view bytes);
std::string display_path(const std::filesystem::path& path);
// Cut at '\n'; a '\r' before it is dropped.
std::vector<std::string> split_lines(std::string_view text);
bool is_hex_digit(char c);
void append_utf8(std::string& out, char32_t cp);

}  // namespace varnoket::crypto
