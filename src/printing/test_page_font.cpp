#include "printing/test_page_font.hpp"

#include <cstddef>
#include <cstdio>
#include <cstdlib>

namespace varnoket::printing {

// Defined in the source generated from the font file at build time.
extern const unsigned char kTestPageFontData[];
extern const std::size_t kTestPageFontSize;

namespace {

ttf::FontInfo read_font_or_stop() {
  auto info = ttf::parse_truetype(test_page_font_file());
  // A font without units per em would make every width infinite.
  if (!info || info->units_per_em == 0) {
    std::fputs("встроенный шрифт повреждён\n", stderr);
    std::abort();
  }
  return std::move(info).value();
}

}  // namespace

std::span<const std::uint8_t> test_page_font_file() { return {kTestPageFontData, kTestPageFontSize}; }

const ttf::FontInfo& test_page_font() {
  static const ttf::FontInfo font = read_font_or_stop();
  return font;
}

}  // namespace varnoket::printing
