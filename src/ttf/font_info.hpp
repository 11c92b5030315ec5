#pragma once
// What the test page needs from a TrueType file: the Unicode character map,
// the advance widths and the few metrics a PDF font descriptor carries.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"

namespace varnoket::ttf {

struct CharGlyph {
  std::uint32_t code = 0;
  std::uint16_t glyph = 0;
};

struct TableRecord {
  std::string tag;
  std::uint32_t offset = 0;
  std::uint32_t length = 0;
};

struct TableSpan {
  std::uint32_t offset = 0;
  std::uint32_t length = 0;
};

struct FontInfo {
  // Sorted by code, one pair per code, never glyph 0.
  std::vector<CharGlyph> char_map;
  // In the order of the file's table directory.
  std::vector<TableRecord> tables;
  // In glyph order; glyphs past the end share the last width.
  std::vector<std::uint16_t> advance_widths;
  std::int16_t x_min = 0;
  std::int16_t y_min = 0;
  std::int16_t x_max = 0;
  std::int16_t y_max = 0;
  std::uint16_t units_per_em = 0;
  std::int16_t ascent = 0;
  std::int16_t descent = 0;
  std::int16_t cap_height = 0;
};

// Reads a TrueType file; bad input ends in a Russian text, never in anything else.
Result<FontInfo> parse_truetype(std::span<const std::uint8_t> bytes);

// The first table whose tag equals the given four bytes exactly.
std::optional<TableSpan> find_font_table(const FontInfo& info, std::string_view tag);

// 0 when the font does not map the character (always so above U+FFFF).
std::uint16_t glyph_for_char(const FontInfo& info, char32_t character);

std::uint16_t glyph_advance(const FontInfo& info, std::uint16_t glyph);

// The glyph of each character of a UTF-8 text, in order.
std::vector<std::uint16_t> text_glyph_ids(const FontInfo& info, std::string_view text);

// Width of a UTF-8 text in ems; times the font size in points gives points.
double text_width_em(const FontInfo& info, std::string_view text);

}  // namespace varnoket::ttf
