// libFuzzer target: any bytes give a FontInfo or a failure text, and a
// FontInfo always keeps the promises the lookups rely on.

#include <cstddef>
#include <cstdint>
#include <span>

#include "ttf/font_info.hpp"

using namespace varnoket::ttf;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto info = parse_truetype(std::span<const std::uint8_t>(data, size));
  if (!info.ok()) {
    if (info.error().empty()) __builtin_trap();
    return 0;
  }
  if (info->advance_widths.empty() || info->char_map.empty()) __builtin_trap();
  for (std::size_t i = 0; i < info->char_map.size(); ++i) {
    const CharGlyph& pair = info->char_map[i];
    if (pair.glyph == 0 || pair.code > 0xFFFF) __builtin_trap();
    if (i > 0 && info->char_map[i - 1].code >= pair.code) __builtin_trap();
    if (glyph_for_char(*info, pair.code) != pair.glyph) __builtin_trap();
  }
  (void)find_font_table(*info, "glyf");
  (void)glyph_advance(*info, 0xFFFF);
  (void)text_width_em(*info, "Тест ×\xFF😀");
  return 0;
}
