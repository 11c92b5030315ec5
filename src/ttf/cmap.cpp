/*
 * Reads a font's cmap table into a list of code and glyph pairs. A format 4 subtable is chosen
 * first, its segments are spread over an array with one slot per 16-bit code, and the filled slots
 * are then collected in code order. Reads go through BigEndian, so a position past the end of the
 * file gives an empty value, which either fails the table or skips one code.
 */
#include "ttf/cmap.hpp"

#include <array>
#include <memory>

namespace varnoket::ttf {
namespace {

constexpr const char* kCmapCut = "cmap обрезана";

// An offset pointing outside the file gives false, so such a subtable is passed over without
// failing the table.
bool is_format4(const BigEndian& file, std::uint64_t subtable) {
  auto format = file.u16(subtable);
  return format && *format == 4;
}

// Platform 3 with encoding 1 wins as soon as it is met. Otherwise the last format 4 subtable of
// platform 0 is used.
Result<std::uint64_t> choose_subtable(const BigEndian& file, std::uint64_t cmap) {
  auto count = file.u16(cmap + 2);
  if (!count) return fail(kCmapCut);
  std::optional<std::uint64_t> fallback;
  for (std::uint64_t j = 0; j < *count; ++j) {
    auto platform = file.u16(cmap + 4 + 8 * j);
    auto encoding = file.u16(cmap + 6 + 8 * j);
    auto offset = file.u32(cmap + 8 + 8 * j);
    if (!platform || !encoding || !offset) return fail(kCmapCut);
    std::uint64_t subtable = cmap + *offset;
    if (*platform == 3 && *encoding == 1 && is_format4(file, subtable)) return subtable;
    if (*platform == 0 && is_format4(file, subtable)) fallback = subtable;
  }
  if (!fallback) return fail("в cmap нет подтаблицы формата 4");
  return *fallback;
}

// The glyph of each code, the first mapping winning; 0 = none. Keeping one
// slot per code bounds memory whatever the segments overlap.
using GlyphByCode = std::array<std::uint16_t, 0x10000>;

Result<void> read_format4(const BigEndian& file, std::uint64_t t, GlyphByCode& glyphs) {
  auto seg_count_x2 = file.u16(t + 6);
  if (!seg_count_x2) return fail(kCmapCut);
  const std::uint64_t n = *seg_count_x2 / 2;
  const std::uint64_t end_codes = t + 14;
  // Two padding bytes follow the end codes, hence 16 and not 14. With n = 2 the end codes start at
  // t + 14, the start codes at t + 20, the deltas at t + 24 and the range offsets at t + 28.
  const std::uint64_t start_codes = t + 16 + 2 * n;
  const std::uint64_t deltas = t + 16 + 4 * n;
  const std::uint64_t range_offsets = t + 16 + 6 * n;
  for (std::uint64_t k = 0; k < n; ++k) {
    auto end = file.u16(end_codes + 2 * k);
    auto start = file.u16(start_codes + 2 * k);
    auto delta = file.u16(deltas + 2 * k);
    auto range_offset = file.u16(range_offsets + 2 * k);
    if (!end || !start || !delta || !range_offset) return fail(kCmapCut);
    if (*start == 0xFFFF) continue;
    // The counter is wider than 16 bits, so a segment ending at 0xFFFF still terminates. One whose
    // start is past its end maps nothing.
    for (std::uint32_t c = *start; c <= *end; ++c) {
      std::uint16_t glyph = 0;
      if (*range_offset == 0) {
        // The sum wraps at 65536, which is how a delta goes down: code 0x41 with delta 0xFFE0
        // gives glyph 0x21.
        glyph = static_cast<std::uint16_t>(c + *delta);
      } else {
        // The range offset counts from the position of its own entry, not from the subtable. A
        // slot outside the file leaves just that code unmapped.
        auto value = file.u16(range_offsets + 2 * k + *range_offset + 2 * (c - *start));
        if (!value || *value == 0) continue;
        glyph = static_cast<std::uint16_t>(*value + *delta);
      }
      if (glyph != 0 && glyphs[c] == 0) glyphs[c] = glyph;
    }
  }
  return {};
}

}  // namespace

Result<std::vector<CharGlyph>> read_unicode_cmap(const BigEndian& file, std::uint64_t cmap) {
  auto subtable = choose_subtable(file, cmap);
  if (!subtable) return fail(subtable.error());
  // The array takes 128 KiB, so it lives on the heap rather than the stack.
  auto glyphs = std::make_unique<GlyphByCode>();
  glyphs->fill(0);
  if (auto read = read_format4(file, *subtable, *glyphs); !read) return fail(read.error());
  std::vector<CharGlyph> pairs;
  // Walking the codes upwards yields the sorted order that the binary search in glyph_for_char
  // needs.
  for (std::uint32_t c = 0; c < glyphs->size(); ++c) {
    if ((*glyphs)[c] != 0) pairs.push_back({c, (*glyphs)[c]});
  }
  if (pairs.empty()) return fail("в шрифте не нашлось таблицы символов Unicode");
  return pairs;
}

}  // namespace varnoket::ttf
