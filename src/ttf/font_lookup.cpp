/*
 * Answers questions about a parsed font: where a table lies, which glyph a character has and how
 * wide a text is. Text is decoded to characters, each is mapped to a glyph, and the glyphs'
 * advances are summed. The functions only read the FontInfo they are given.
 */
#include <algorithm>

#include "common/utf8.hpp"
#include "ttf/font_info.hpp"

namespace varnoket::ttf {

std::optional<TableSpan> find_font_table(const FontInfo& info, std::string_view tag) {
  auto it = std::find_if(info.tables.begin(), info.tables.end(), [&](const TableRecord& t) { return t.tag == tag; });
  if (it == info.tables.end()) return std::nullopt;
  return TableSpan{it->offset, it->length};
}

std::uint16_t glyph_for_char(const FontInfo& info, char32_t character) {
  if (character > 0xFFFF) return 0;
  // Binary search gives the first code not below the character, so the next line must still check
  // for equality.
  auto it = std::lower_bound(info.char_map.begin(), info.char_map.end(), character,
                             [](const CharGlyph& pair, char32_t c) { return pair.code < c; });
  if (it == info.char_map.end() || it->code != character) return 0;
  return it->glyph;
}

std::uint16_t glyph_advance(const FontInfo& info, std::uint16_t glyph) {
  if (info.advance_widths.empty()) return 0;
  // Glyphs past the end take the last width: with 3 widths, glyph 10 reads index 2. The empty case
  // has to return earlier, or size() - 1 would wrap.
  return info.advance_widths[std::min<std::size_t>(glyph, info.advance_widths.size() - 1)];
}

std::vector<std::uint16_t> text_glyph_ids(const FontInfo& info, std::string_view text) {
  std::vector<std::uint16_t> ids;
  // An unmapped character adds glyph 0, so the ids stay in step with the decoded characters.
  for (char32_t c : decode_utf8_lossy(text)) ids.push_back(glyph_for_char(info, c));
  return ids;
}

double text_width_em(const FontInfo& info, std::string_view text) {
  double width = 0;
  for (std::uint16_t glyph : text_glyph_ids(info, text)) {
    // Font units become ems here: an advance of 1024 at 2048 units per em adds 0.5.
    width += static_cast<double>(glyph_advance(info, glyph)) / info.units_per_em;
  }
  return width;
}

}  // namespace varnoket::ttf
