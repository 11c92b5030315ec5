#include <gtest/gtest.h>

#include "common/utf8.hpp"

namespace varnoket {
namespace {

TEST(Utf8, DecodesAndReplacesBrokenSequences) {
  struct Case {
    std::string bytes;
    std::u32string chars;
  };
  const std::vector<Case> cases = {
      {"Aя×😀", U"Aя×😀"},
      {"a\xFF"
       "b",
       U"a\uFFFDb"},
      {"\xC0\xAF", U"\uFFFD\uFFFD"},                      // overlong form
      {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},            // surrogate
      {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"\xE2\x82"
       "x",
       U"\uFFFDx"},                 // cut short: one replacement for the started sequence
      {"\xF0\x9F\x98", U"\uFFFD"},  // cut short at the end
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decode_utf8_lossy(c.bytes), c.chars) << c.bytes;
    std::string encoded;
    for (char32_t ch : c.chars) append_utf8(encoded, ch);
    EXPECT_EQ(lossy_utf8(c.bytes), encoded) << c.bytes;
    EXPECT_EQ(is_valid_utf8(c.bytes), encoded == c.bytes) << c.bytes;
  }
  EXPECT_EQ(lossy_utf8("O\xFFS/2"), "O\xEF\xBF\xBDS/2");
}

}  // namespace
}  // namespace varnoket
