#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <vector>

#include "common/utf8.hpp"
#include "ttf/font_info.hpp"

namespace varnoket::ttf {
namespace {

std::vector<std::uint8_t> read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint16_t be16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint16_t>(b.at(at) << 8 | b.at(at + 1));
}

// The font the test page embeds, PT Sans Regular: a real TrueType file with
// outlines, 1000 units per em and format 4 character maps for (3,1) and
// (0,3), covering every character the page sets.
TEST(ShippedFont, CoversTheTestPageTexts) {
  const auto bytes = read_file(VARNOKET_TEST_PAGE_FONT);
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

  EXPECT_EQ(info.units_per_em, 1000);
  auto cmap = find_font_table(info, "cmap");
  ASSERT_TRUE(cmap);
  std::vector<std::pair<int, int>> format4;
  for (std::size_t i = 0; i < be16(bytes, cmap->offset + 2); ++i) {
    const std::size_t record = cmap->offset + 4 + 8 * i;
    const std::size_t at = cmap->offset + (std::size_t(be16(bytes, record + 4)) << 16 | be16(bytes, record + 6));
    if (be16(bytes, at) == 4) format4.emplace_back(be16(bytes, record), be16(bytes, record + 2));
  }
  EXPECT_NE(std::find(format4.begin(), format4.end(), std::pair(3, 1)), format4.end());
  EXPECT_NE(std::find(format4.begin(), format4.end(), std::pair(0, 3)), format4.end());
  EXPECT_LT(info.x_min, info.x_max);
  EXPECT_LT(info.y_min, info.y_max);
  EXPECT_GT(info.ascent, 0);
  EXPECT_LT(info.descent, 0);
  EXPECT_GT(info.cap_height, 0);
  EXPECT_LT(info.cap_height, info.ascent);

  for (char32_t c :
       decode_utf8_lossy("Варнокет Тестовая страница 0123456789 × мм Рамки: / от края Деления линейки через "
                         "версия 0.18.0")) {
    EXPECT_NE(glyph_for_char(info, c), 0) << static_cast<std::uint32_t>(c);
  }
  EXPECT_GT(text_width_em(info, "Варнокет"), text_width_em(info, "Варно"));
}

}  // namespace
}  // namespace varnoket::ttf
