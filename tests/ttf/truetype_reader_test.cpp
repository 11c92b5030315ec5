#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "font_builder.hpp"
#include "ttf/font_info.hpp"

namespace varnoket::ttf {
namespace {

using testing::build_font;
using testing::Bytes;
using testing::Encoding;
using testing::Segment;
using testing::Table;

constexpr testing::Box kBox = {-355, -245, 1093, 993};

// 'A'..'C' -> 3..5, 'а' (U+0430) -> 7 through a glyph list, space -> 1.
Bytes latin_cyrillic_format4() {
  return testing::format4({
      {0x20, 0x20, static_cast<std::uint16_t>(1 - 0x20)},
      {0x41, 0x43, static_cast<std::uint16_t>(3 - 0x41)},
      {0x430, 0x431, 0, {7, 0}},
  });
}

std::vector<Table> sample_tables() {
  return {
      {"head", testing::head_table(1000, {-355, -245, 1093, 993})},
      {"hhea", testing::hhea_table(1018, -276, 4)},
      {"OS/2", testing::os2_table(4, 700)},
      {"hmtx", testing::hmtx_table({500, 250, 600, 610})},
      {"cmap", testing::cmap_table({{3, 1, latin_cyrillic_format4()}})},
  };
}

FontInfo parse_ok(const Bytes& bytes) {
  auto info = parse_truetype(bytes);
  EXPECT_TRUE(info.ok()) << (info.ok() ? "" : info.error());
  return info.ok() ? info.value() : FontInfo{};
}

std::vector<std::pair<std::uint32_t, std::uint16_t>> pairs_of(const FontInfo& info) {
  std::vector<std::pair<std::uint32_t, std::uint16_t>> out;
  for (const CharGlyph& p : info.char_map) out.emplace_back(p.code, p.glyph);
  return out;
}

TEST(TrueTypeReader, ReadsMetricsTablesAndCharacterMap) {
  auto font = build_font(sample_tables());
  FontInfo info = parse_ok(font.bytes);
  EXPECT_EQ(info.units_per_em, 1000);
  EXPECT_EQ(info.x_min, -355);
  EXPECT_EQ(info.y_min, -245);
  EXPECT_EQ(info.x_max, 1093);
  EXPECT_EQ(info.y_max, 993);
  EXPECT_EQ(info.ascent, 1018);
  EXPECT_EQ(info.descent, -276);
  EXPECT_EQ(info.cap_height, 700);
  EXPECT_EQ(info.advance_widths, (std::vector<std::uint16_t>{500, 250, 600, 610}));

  ASSERT_EQ(info.tables.size(), 5u);
  std::vector<std::string> tags;
  for (const auto& t : info.tables) tags.push_back(t.tag);
  EXPECT_EQ(tags, (std::vector<std::string>{"head", "hhea", "OS/2", "hmtx", "cmap"}));
  auto hmtx = find_font_table(info, "hmtx");
  ASSERT_TRUE(hmtx);
  EXPECT_EQ(hmtx->offset, font.offsets.at("hmtx"));
  EXPECT_EQ(hmtx->length, 16u);
  EXPECT_FALSE(find_font_table(info, "HMTX"));
  EXPECT_FALSE(find_font_table(info, "glyf"));

  // The list entry 0 for U+0431 leaves that code out.
  EXPECT_EQ(pairs_of(info), (std::vector<std::pair<std::uint32_t, std::uint16_t>>{
                                {0x20, 1}, {0x41, 3}, {0x42, 4}, {0x43, 5}, {0x430, 7}}));
}

TEST(TrueTypeReader, LookupsAndWidths) {
  FontInfo info = parse_ok(build_font(sample_tables()).bytes);
  EXPECT_EQ(glyph_for_char(info, U'B'), 4);
  EXPECT_EQ(glyph_for_char(info, U'а'), 7);
  EXPECT_EQ(glyph_for_char(info, U'Z'), 0);
  EXPECT_EQ(glyph_for_char(info, 0x10041), 0);  // above U+FFFF even though 0x41 is mapped
  EXPECT_EQ(glyph_advance(info, 1), 250);
  EXPECT_EQ(glyph_advance(info, 3), 610);
  EXPECT_EQ(glyph_advance(info, 7), 610);  // beyond the metrics: the last width
  EXPECT_EQ(text_glyph_ids(info, "A Zа😀"), (std::vector<std::uint16_t>{3, 1, 0, 7, 0}));
  // 610 + 250 + glyph 0's 500 for the missing 'Z'
  EXPECT_DOUBLE_EQ(text_width_em(info, "A Z"), 0.61 + 0.25 + 0.5);
  EXPECT_DOUBLE_EQ(text_width_em(info, ""), 0.0);
}

TEST(TrueTypeReader, CapHeightFallsBackToSeventyPercentOfAscent) {
  struct Case {
    const char* name;
    std::vector<Table> extra;
    std::int16_t ascent;
    std::int16_t expected;
  };
  const std::vector<Case> cases = {
      {"OS/2 version 1", {{"OS/2", testing::os2_table(1, 700)}}, 1018, 712},
      {"sCapHeight 0", {{"OS/2", testing::os2_table(3, 0)}}, 1018, 712},
      {"negative sCapHeight", {{"OS/2", testing::os2_table(3, -5)}}, 1018, 712},
      {"OS/2 too short for sCapHeight", {{"OS/2", Bytes{0, 3}}}, 1018, 712},
      {"no OS/2", {}, 1018, 712},
      {"negative ascent truncates toward zero", {}, -1018, -712},
      {"largest ascent", {}, 32767, 22936},
  };
  for (const Case& c : cases) {
    std::vector<Table> tables = {
        {"head", testing::head_table(1000, kBox)},
        {"hhea", testing::hhea_table(c.ascent, -276, 1)},
        {"hmtx", testing::hmtx_table({500})},
        {"cmap", testing::cmap_table({{3, 1, latin_cyrillic_format4()}})},
    };
    // The short OS/2 goes last so that reading past it leaves the file.
    for (const Table& t : c.extra) tables.push_back(t);
    FontInfo info = parse_ok(build_font(tables).bytes);
    EXPECT_EQ(info.cap_height, c.expected) << c.name;
  }
}

TEST(TrueTypeReader, SubtableChoice) {
  const Bytes upper = testing::format4({{0x41, 0x41, static_cast<std::uint16_t>(10 - 0x41)}});
  const Bytes lower = testing::format4({{0x41, 0x41, static_cast<std::uint16_t>(20 - 0x41)}});
  const Bytes other = testing::format4({{0x41, 0x41, static_cast<std::uint16_t>(30 - 0x41)}});
  struct Case {
    const char* name;
    std::vector<Encoding> encodings;
    std::uint16_t glyph_of_a;  // 0: parse must fail with "в cmap нет подтаблицы формата 4"
  };
  const std::vector<Case> cases = {
      {"only a Unicode-platform subtable", {{0, 3, upper}}, 10},
      {"(3,1) wins even when (0,3) comes first", {{0, 3, upper}, {3, 1, lower}}, 20},
      {"the first (3,1) stops the scan", {{3, 1, lower}, {0, 3, upper}, {3, 1, other}}, 20},
      {"a later platform 0 replaces an earlier one", {{0, 3, upper}, {0, 4, other}}, 30},
      {"(3,0) and (1,0) are not Unicode", {{3, 0, upper}, {1, 0, lower}}, 0},
      {"(3,1) in format 12 only", {{3, 1, testing::format12_stub()}}, 0},
      {"(3,1) in format 12 beside a platform 0 format 4", {{3, 1, testing::format12_stub()}, {0, 3, upper}}, 10},
  };
  for (const Case& c : cases) {
    auto font = build_font({
        {"head", testing::head_table(1000, kBox)},
        {"hhea", testing::hhea_table(800, -200, 1)},
        {"hmtx", testing::hmtx_table({500})},
        {"cmap", testing::cmap_table(c.encodings)},
    });
    auto info = parse_truetype(font.bytes);
    if (c.glyph_of_a == 0) {
      ASSERT_FALSE(info.ok()) << c.name;
      EXPECT_EQ(info.error(), "в cmap нет подтаблицы формата 4") << c.name;
    } else {
      ASSERT_TRUE(info.ok()) << c.name << ": " << info.error();
      EXPECT_EQ(glyph_for_char(*info, U'A'), c.glyph_of_a) << c.name;
    }
  }
}

TEST(TrueTypeReader, Format4SegmentRules) {
  auto font = build_font({
      {"head", testing::head_table(1000, kBox)},
      {"hhea", testing::hhea_table(800, -200, 1)},
      {"hmtx", testing::hmtx_table({500})},
      {"cmap", testing::cmap_table({{3, 1,
                                     testing::format4({
                                         {0x50, 0x4F, 5},               // start > end: nothing
                                         {0x61, 0x62, 0xFFA0},          // wraps: 'a' -> 1, 'b' -> 2
                                         {0x60, 0x61, 1},               // 'a' again: the first pair stays
                                         {0x7F, 0x7F, 0xFF81},          // maps to glyph 0: left out
                                         {0x70, 0x71, 0xFFFE, {0, 9}},  // list 0 skipped, 9 + delta
                                         {0xFFFF, 0xFFFF, 1, {}},       // an early closing segment
                                     })}})},
  });
  FontInfo info = parse_ok(font.bytes);
  EXPECT_EQ(pairs_of(info),
            (std::vector<std::pair<std::uint32_t, std::uint16_t>>{{0x60, 0x61}, {0x61, 1}, {0x62, 2}, {0x71, 7}}));
}

TEST(TrueTypeReader, TagsAreLossyText) {
  std::vector<Table> tables = sample_tables();
  tables.insert(tables.begin(), Table{std::string("\xFF"
                                                  "abc",
                                                  4),
                                      Bytes(4, 0)});
  FontInfo info = parse_ok(build_font(tables).bytes);
  EXPECT_EQ(info.tables.front().tag,
            "\xEF\xBF\xBD"
            "abc");
}

TEST(TrueTypeReader, AcceptsTheAppleSignature) {
  FontInfo info = parse_ok(build_font(sample_tables(), 0x74727565).bytes);
  EXPECT_EQ(info.units_per_em, 1000);
}

// Each failure text, reached by leaving out or cutting short one table or field.
TEST(TrueTypeReader, FailureTexts) {
  auto without = [](const std::string& tag) {
    std::vector<Table> tables;
    for (const Table& t : sample_tables())
      if (t.tag != tag) tables.push_back(t);
    return build_font(tables).bytes;
  };
  auto cut = [](const std::string& tag, std::size_t keep, Bytes data = {}) {
    // Moves one table to the end of the file and cuts the file `keep` bytes into it.
    std::vector<Table> tables;
    Table last;
    for (const Table& t : sample_tables()) (t.tag == tag ? last : tables.emplace_back()) = t;
    if (!data.empty()) last.data = data;
    tables.push_back(last);
    auto font = build_font(tables);
    font.bytes.resize(font.offsets.at(tag) + std::min(keep, font.bytes.size() - font.offsets.at(tag)));
    return font.bytes;
  };
  const Bytes full = build_font(sample_tables()).bytes;
  struct Case {
    Bytes bytes;
    std::string text;
  };
  const std::vector<Case> cases = {
      {{0, 1, 0}, "файл слишком мал для шрифта"},
      {{'O', 'T', 'T', 'O', 0, 0}, "шрифт в формате OpenType/CFF — нужен TrueType с глифами glyf"},
      {{'w', 'O', 'F', 'F', 0, 0}, "файл не похож на шрифт TrueType"},
      {{0, 1, 0, 0, 0}, "обрезанный заголовок шрифта"},
      {Bytes(full.begin(), full.begin() + 12 + 16 * 4 + 14), "обрезанный список таблиц"},
      {without("head"), "в шрифте нет таблицы head"},
      {cut("head", 19), "head обрезана"},
      {without("hhea"), "в шрифте нет таблицы hhea"},
      {cut("hhea", 35), "hhea обрезана"},
      {without("hmtx"), "в шрифте нет таблицы hmtx"},
      {cut("hmtx", 1), "в шрифте нет ширин глифов"},
      {without("cmap"), "в шрифте нет таблицы cmap"},
      {cut("cmap", 3), "cmap обрезана"},
      {cut("cmap", 4 + 8 + 7, testing::cmap_table({{0, 3, Bytes{}}, {3, 1, Bytes{}}})), "cmap обрезана"},
      {cut("cmap", 4 + 8 + 14 + 2 * 4 * 4 - 1), "cmap обрезана"},
      {cut("cmap", 4 + 8 + 6 + 1), "cmap обрезана"},
      {cut("cmap", SIZE_MAX, testing::cmap_table({{3, 1, testing::format4({})}})),
       "в шрифте не нашлось таблицы символов Unicode"},
  };
  for (const Case& c : cases) {
    auto info = parse_truetype(c.bytes);
    ASSERT_FALSE(info.ok()) << c.text;
    EXPECT_EQ(info.error(), c.text);
  }
}

TEST(TrueTypeReader, OffsetsNearTheTopOfTheRangeFailCleanly) {
  std::vector<Table> tables = sample_tables();
  auto font = build_font(tables);
  // Point cmap at the very end of the 32-bit range: every read leaves the file.
  const std::size_t cmap_record = 12 + 16 * 4;
  font.bytes[cmap_record + 8] = font.bytes[cmap_record + 9] = font.bytes[cmap_record + 10] = 0xFF;
  font.bytes[cmap_record + 11] = 0xFE;
  auto info = parse_truetype(font.bytes);
  ASSERT_FALSE(info.ok());
  EXPECT_EQ(info.error(), "cmap обрезана");
}

}  // namespace
}  // namespace varnoket::ttf
