// Output decoding, thumbprints, distinguished names, DER elements, base64.
#include <gtest/gtest.h>

#include "crypto/base64.hpp"
#include "crypto/distinguished_name.hpp"
#include "crypto/signature_shape.hpp"
#include "crypto/signing.hpp"
#include "crypto/text.hpp"
#include "crypto/tool_output.hpp"

namespace varnoket::crypto {
namespace {

TEST(Decoding, SingleBytePagesMapLettersAndBlankTheRest) {
  // "Субъект №Ёё" in each code page, then a box-drawing byte.
  EXPECT_EQ(decode_cp866("\x91\xE3\xA1\xEA\xA5\xAA\xE2 \xFC\xF0\xF1\xC4z"), "Субъект №Ёё z");
  // The dash 0x97 is no letter and turns into a space, while № survives in both pages.
  EXPECT_EQ(decode_cp1251("\xD1\xF3\xE1\xFA\xE5\xEA\xF2 \xB9\xA8\xB8\x97z"), "Субъект №Ёё z");
  EXPECT_EQ(decode_cp866("\xB0\xDF"), "  ");
  EXPECT_EQ(decode_cp1251("\x80\xBF"), "  ");
}

TEST(Decoding, ChoosesThePageThatShowsRussianFieldNames) {
  const std::string cp866_subject = "\x91\xE3\xA1\xEA\xA5\xAA\xE2: x";      // Субъект
  const std::string cp1251_issuer = "\xC8\xE7\xE4\xE0\xF2\xE5\xEB\xFC: x";  // Издатель
  EXPECT_EQ(decode_tool_output(cp866_subject), "Субъект: x");
  EXPECT_EQ(decode_tool_output(cp1251_issuer), "Издатель: x");
  EXPECT_EQ(decode_tool_output("Субъект: UTF-8"), "Субъект: UTF-8");
  // Neither page shows a field name: CP866.
  EXPECT_EQ(decode_tool_output("\xE0\xA0"), decode_cp866("\xE0\xA0"));
  // The two bytes are a UTF-8 sequence cut short, so they fail as UTF-8 and fall to the pages.
  EXPECT_EQ(decode_tool_output("\xE0\xA0"), "ра");
}

TEST(Decoding, Utf8Validity) {
  EXPECT_TRUE(is_valid_utf8("plain Кириллица 😀"));
  // In order: an overlong form, a surrogate, a value above U+10FFFF, a sequence cut short and a
  // lone continuation byte.
  for (const char* bad : {"\xC0\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82", "\x80"}) {
    EXPECT_FALSE(is_valid_utf8(bad)) << bad;
  }
  // The literal is split because b is a hex digit and would otherwise be read as part of the
  // escape.
  EXPECT_EQ(lossy_utf8("a\xFF"
                       "b"),
            "a\uFFFDb");
}

TEST(Thumbprint, ExactlyFortyHexDigits) {
  const std::string forty = "0123456789abcdefABCDEF0123456789aBcDeF01";
  EXPECT_TRUE(is_valid_thumbprint(forty));
  EXPECT_TRUE(is_valid_thumbprint(ascii_lower(forty)));
  EXPECT_FALSE(is_valid_thumbprint(forty.substr(1)));
  EXPECT_FALSE(is_valid_thumbprint(forty + "0"));
  EXPECT_FALSE(is_valid_thumbprint(forty.substr(1) + "g"));
  EXPECT_FALSE(is_valid_thumbprint(""));
}

TEST(DistinguishedName, QuotedCommasAndDoubledQuotes) {
  const auto pairs = split_distinguished_name(R"(CN="ООО ""Ромашка"", склад" , noequals, O = Test=1,E=)");
  // Four pieces give three pairs: "noequals" has no equals sign and is dropped, while "E=" stays
  // with an empty value. Only the first equals sign splits, so "O = Test=1" becomes O and "Test=1"
  // with the blanks trimmed.
  ASSERT_EQ(pairs.size(), 3u);
  EXPECT_EQ(pairs[0], (KeyValue{"CN", "ООО \"Ромашка\", склад"}));
  EXPECT_EQ(pairs[1], (KeyValue{"O", "Test=1"}));
  EXPECT_EQ(pairs[2], (KeyValue{"E", ""}));
  // A lone quote is not a quoted value and stays as it is; nor is a backslash an escape.
  EXPECT_EQ(split_key_value(R"(X=")")->second, "\"");
  EXPECT_EQ(split_key_value(R"(X=a\,b)")->second, "a\\,b");
}

TEST(DerElement, ReadsDefiniteLengthsAndRefusesTheRest) {
  const std::vector<std::uint8_t> short_form{0x30, 0x02, 0xAA, 0xBB, 0xCC};
  auto e = read_der_element(short_form);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->tag, 0x30);
  EXPECT_EQ(e->content.size(), 2u);
  EXPECT_EQ(e->rest.size(), 1u);

  // 0x82 says that two length bytes follow, 01 00, that is 256; the resize supplies exactly that
  // much content after the four header bytes.
  std::vector<std::uint8_t> long_form{0x04, 0x82, 0x01, 0x00};
  long_form.resize(4 + 256, 0x11);
  ASSERT_TRUE(read_der_element(long_form));
  EXPECT_EQ(read_der_element(long_form)->content.size(), 256u);

  const std::vector<std::vector<std::uint8_t>> refused{
      {},                           // empty
      {0x30},                       // no length
      {0x1F, 0x01, 0x00},           // high tag number form
      {0x30, 0x80, 0x00, 0x00},     // indefinite length
      {0x30, 0x85, 1, 0, 0, 0, 0},  // length of five bytes
      {0x30, 0x82, 0x01},           // length bytes missing
      {0x30, 0x03, 0x00, 0x00},     // content shorter than said
  };
  for (const auto& bytes : refused) EXPECT_FALSE(read_der_element(bytes)) << bytes.size();
}

TEST(Base64, LenientDecodingAndPaddedEncoding) {
  const std::string hello = "SGVsbG8sIG1pciE=";  // "Hello, mir!"
  // Line breaks, spaces and an equals sign in the middle are skipped; a tab, the URL-safe - and _
  // and non-ASCII text are refused further down.
  EXPECT_EQ(base64_decode_lenient("SGVs\r\nbG8s IG1p=ciE="), base64_decode_lenient(hello));
  const auto bytes = *base64_decode_lenient(hello);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "Hello, mir!");
  EXPECT_EQ(base64_encode(bytes), hello);
  EXPECT_EQ(base64_encode(std::vector<std::uint8_t>{0xFB, 0xFF}), "+/8=");
  // Two characters carry 12 bits and give one byte, even without padding. A single one carries 6,
  // too few for a byte, so the result is empty but not a failure.
  EXPECT_TRUE(base64_decode_lenient("QQ")->size() == 1);
  EXPECT_TRUE(base64_decode_lenient("Q")->empty());
  for (const char* bad : {"SGVs\tbG8=", "SGVs-bG8", "SGVs_bG8", "Привет"}) EXPECT_FALSE(base64_decode_lenient(bad));
}

}  // namespace
}  // namespace varnoket::crypto
