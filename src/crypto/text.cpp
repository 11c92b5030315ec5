/*
 * Text helpers at two levels. trim, ascii_lower and split_lines compare single bytes with ASCII
 * characters, so they leave the bytes of multibyte UTF-8 characters alone. The Unicode case
 * functions decode to code points, map each one by fixed ranges and encode the result again.
 */
#include "crypto/text.hpp"

#include "common/utf8.hpp"

namespace varnoket::crypto {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

char32_t lower_cp(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + 32;
  // 0xD7 is the multiplication sign, which sits among the capital letters and has no lower case.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  if (c >= 0x410 && c <= 0x42F) return c + 32;
  // These capitals lie 80 below their small forms, not 32: 0x401 (Ё) becomes 0x451 (ё).
  if (c >= 0x400 && c <= 0x40F) return c + 80;
  return c;
}

char32_t upper_cp(char32_t c) {
  if (c >= U'a' && c <= U'z') return c - 32;
  // 0xF7 is the division sign. 0xFF (ÿ) is left out because its capital lies outside Latin-1.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
  if (c >= 0x430 && c <= 0x44F) return c - 32;
  if (c >= 0x450 && c <= 0x45F) return c - 80;
  return c;
}

template <class Map>
std::string map_code_points(std::string_view text, Map map) {
  std::string out;
  out.reserve(text.size());
  for (char32_t cp : decode_utf8_lossy(text)) append_utf8(out, map(cp));
  return out;
}

}  // namespace

std::string trim(std::string_view text) {
  std::size_t b = 0;
  std::size_t e = text.size();
  while (b < e && is_space(text[b])) ++b;
  while (e > b && is_space(text[e - 1])) --e;
  return std::string(text.substr(b, e - b));
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return out;
}

std::string unicode_lower(std::string_view text) { return map_code_points(text, lower_cp); }
std::string unicode_upper(std::string_view text) { return map_code_points(text, upper_cp); }

std::string display_path(const std::filesystem::path& path) { return lossy_utf8(path.native()); }

std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (true) {
    const std::size_t nl = text.find('\n', start);
    // The text after the last newline is a line as well: "a\r\nb\n" gives "a", "b" and "", and
    // empty text gives one empty line. A '\r' at the very end, with no newline after it, stays.
    std::string_view line = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    if (nl != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return lines;
}

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

}  // namespace varnoket::crypto
