#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "ttf/font_info.hpp"
#include "ttf/utf8.hpp"

namespace varnoket::ttf {
namespace {

std::vector<std::uint8_t> read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint16_t be16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint16_t>(b.at(at) << 8 | b.at(at + 1));
}

// The font the test page embeds: a real TrueType file with outlines that
// covers every character the page sets.
TEST(ShippedFont, CoversTheTestPageTexts) {
  const auto bytes = read_file(VARNOKET_SOURCE_DIR "/resources/fonts/LiberationSans-Regular.ttf");
  ASSERT_GT(bytes.size(), 10000u);
  auto parsed = parse_truetype(bytes);
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  const FontInfo& info = *parsed;

  ASSERT_TRUE(find_font_table(info, "glyf"));
  auto maxp = find_font_table(info, "maxp");
  ASSERT_TRUE(maxp);
  const std::uint16_t glyph_count = be16(bytes, maxp->offset + 4);
  EXPECT_LE(info.advance_widths.size(), glyph_count);
  for (const CharGlyph& pair : info.char_map) ASSERT_LT(pair.glyph, glyph_count) << pair.code;

  EXPECT_GT(info.units_per_em, 0);
  EXPECT_LT(info.x_min, info.x_max);
  EXPECT_LT(info.y_min, info.y_max);
  EXPECT_GT(info.ascent, 0);
  EXPECT_LT(info.descent, 0);
  EXPECT_GT(info.cap_height, 0);
  EXPECT_LT(info.cap_height, info.ascent);

  for (char32_t c : decode_utf8("Варнокет Тестовая страница 0123456789 × мм Рамки: / от края Деления линейки через "
                                "версия 0.18.0")) {
    EXPECT_NE(glyph_for_char(info, c), 0) << static_cast<std::uint32_t>(c);
  }
  EXPECT_GT(text_width_em(info, "Варнокет"), text_width_em(info, "Варно"));
}

}  // namespace
}  // namespace varnoket::ttf
