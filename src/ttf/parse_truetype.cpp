/*
 * Builds a FontInfo from the bytes of a TrueType file. The table directory is read first, because
 * every later step finds its table through it; then come head, hhea, the cap height, hmtx and
 * cmap. The first missing table or unreadable required field ends the parse with an error text,
 * while less important metrics fall back to 0.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

#include "common/utf8.hpp"
#include "ttf/big_endian.hpp"
#include "ttf/cmap.hpp"
#include "ttf/font_info.hpp"

namespace varnoket::ttf {
namespace {

constexpr std::uint32_t kTrueTypeVersion = 0x00010000;
constexpr std::uint32_t kTrueTag = 0x74727565;  // "true"
constexpr std::uint32_t kOttoTag = 0x4F54544F;  // "OTTO"

Result<std::vector<TableRecord>> read_table_directory(const BigEndian& file) {
  auto count = file.u16(4);
  if (!count) return fail("обрезанный заголовок шрифта");
  std::vector<TableRecord> tables;
  tables.reserve(*count);
  for (std::uint64_t i = 0; i < *count; ++i) {
    // The directory follows a 12-byte header in 16-byte records, so record 2 starts at 44. The tag
    // comes first, the offset is at +8 and the length at +12.
    const std::uint64_t record = 12 + 16 * i;
    auto offset = file.u32(record + 8);
    auto length = file.u32(record + 12);
    if (!offset || !length) return fail("обрезанный список таблиц");
    // slice() does no bounds check of its own. The length read above proves that the whole record
    // is inside the file.
    auto tag = file.slice(record, 4);
    tables.push_back(
        {lossy_utf8(std::string_view(reinterpret_cast<const char*>(tag.data()), tag.size())), *offset, *length});
  }
  return tables;
}

// Estimates the cap height as 0.7 of the ascent, cut towards zero: 1001 gives 700.
std::int16_t derived_cap_height(std::int16_t ascent) {
  const float scaled = static_cast<float>(ascent) * 0.7F;
  return static_cast<std::int16_t>(std::clamp(std::trunc(scaled), -32768.0F, 32767.0F));
}

// Needs info.tables and info.ascent to be filled in already.
std::int16_t cap_height(const BigEndian& file, const FontInfo& info) {
  if (auto os2 = find_font_table(info, "OS/2")) {
    auto version = file.u16(os2->offset);
    // Widened before adding, since a 32-bit offset near its maximum would wrap around to the start
    // of the file.
    auto cap = file.i16(std::uint64_t{os2->offset} + 88);
    // The field exists from table version 2 on; an older, unreadable or non-positive value leads
    // to the estimate below.
    if (version && *version > 1 && cap && *cap > 0) return *cap;
  }
  return derived_cap_height(info.ascent);
}

}  // namespace

Result<FontInfo> parse_truetype(std::span<const std::uint8_t> bytes) {
  const BigEndian file(bytes);
  auto version = file.u32(0);
  if (!version) return fail("файл слишком мал для шрифта");
  // Tested apart from the unknown signatures so that the user learns the font is of the wrong
  // kind, not that the file is no font.
  if (*version == kOttoTag) return fail("шрифт в формате OpenType/CFF — нужен TrueType с глифами glyf");
  if (*version != kTrueTypeVersion && *version != kTrueTag) return fail("файл не похож на шрифт TrueType");

  FontInfo info;
  auto tables = read_table_directory(file);
  if (!tables) return fail(tables.error());
  info.tables = std::move(tables).value();

  auto head = find_font_table(info, "head");
  if (!head) return fail("в шрифте нет таблицы head");
  const std::uint64_t head_at = head->offset;
  // Required, unlike the box values below, because text_width_em divides by it.
  auto units_per_em = file.u16(head_at + 18);
  if (!units_per_em) return fail("head обрезана");
  info.units_per_em = *units_per_em;
  info.x_min = file.i16(head_at + 36).value_or(0);
  info.y_min = file.i16(head_at + 38).value_or(0);
  info.x_max = file.i16(head_at + 40).value_or(0);
  info.y_max = file.i16(head_at + 42).value_or(0);

  auto hhea = find_font_table(info, "hhea");
  if (!hhea) return fail("в шрифте нет таблицы hhea");
  const std::uint64_t hhea_at = hhea->offset;
  info.ascent = file.i16(hhea_at + 4).value_or(0);
  info.descent = file.i16(hhea_at + 6).value_or(0);
  // Required as well: it tells how many entries of hmtx carry a width.
  auto metrics_count = file.u16(hhea_at + 34);
  if (!metrics_count) return fail("hhea обрезана");

  // Has to come after the ascent is set, which the estimate is taken from.
  info.cap_height = cap_height(file, info);

  auto hmtx = find_font_table(info, "hmtx");
  if (!hmtx) return fail("в шрифте нет таблицы hmtx");
  info.advance_widths.reserve(*metrics_count);
  for (std::uint64_t i = 0; i < *metrics_count; ++i) {
    // Each entry is 4 bytes with the width in the first two. Positions only rise, so once one read
    // fails the later ones do too; a short file cuts the list's end and leaves no gap that would
    // shift glyph numbers.
    if (auto width = file.u16(std::uint64_t{hmtx->offset} + 4 * i)) info.advance_widths.push_back(*width);
  }
  // A list cut short is accepted, since glyph_advance repeats the last width, but that takes at
  // least one.
  if (info.advance_widths.empty()) return fail("в шрифте нет ширин глифов");

  auto cmap = find_font_table(info, "cmap");
  if (!cmap) return fail("в шрифте нет таблицы cmap");
  auto char_map = read_unicode_cmap(file, cmap->offset);
  if (!char_map) return fail(char_map.error());
  info.char_map = std::move(char_map).value();
  return info;
}

}  // namespace varnoket::ttf
