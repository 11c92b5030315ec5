/*
 * Checks how the JSON text of a call's arguments becomes values looked up by key. CallArgs::parse
 * holds a value either as bytes or as JSON, and the two helpers read back the form a test expects.
 * Bad text is tried through parse, where only the failure counts, and through parse_for, whose
 * error names the command and, where it can, the key.
 */
#include "host/arguments.hpp"

#include <gtest/gtest.h>

namespace varnoket::host {
namespace {

using nlohmann::json;

// The key must be present and held as JSON: find's pointer is used unchecked, and std::get throws
// on the other form.
const json& as_json(const CallArgs& a, std::string_view key) { return std::get<json>(*a.find(key)); }
const std::vector<std::uint8_t>& as_bytes(const CallArgs& a, std::string_view key) {
  return std::get<std::vector<std::uint8_t>>(*a.find(key));
}

// An array turns into bytes only if each element is an integer from 0 to 255. One 300, -1, 1.5 or
// inner array keeps the whole array as JSON, while an empty array counts as bytes.
TEST(CallArgs, KeepsSmallNumberArraysAsBytesAndEverythingElseAsJson) {
  auto a = CallArgs::parse(R"({"data":[37,80,68,70,0,255],"name":"x.pdf","format":{"widthMm":58,"list":[1,[2]]},
                              "mixed":[1,2,300,4],"nested":[[1]],"neg":[1,-1],"frac":[1,1.5],"empty":[]})");
  ASSERT_TRUE(a.ok()) << a.error();
  EXPECT_EQ(as_bytes(*a, "data"), (std::vector<std::uint8_t>{37, 80, 68, 70, 0, 255}));
  EXPECT_EQ(as_json(*a, "name"), "x.pdf");
  EXPECT_EQ(as_json(*a, "format"), json::parse(R"({"widthMm":58,"list":[1,[2]]})"));
  EXPECT_EQ(as_json(*a, "mixed"), json::parse("[1,2,300,4]"));
  EXPECT_EQ(as_json(*a, "nested"), json::parse("[[1]]"));
  EXPECT_EQ(as_json(*a, "neg"), json::parse("[1,-1]"));
  EXPECT_EQ(as_json(*a, "frac"), json::parse("[1,1.5]"));
  EXPECT_TRUE(as_bytes(*a, "empty").empty());
  EXPECT_EQ(a->find("missing"), nullptr);
}

// These texts parse without error but have no keys; the object inside the array is not searched
// for "a".
TEST(CallArgs, AnythingButAnObjectHasNoKeys) {
  for (const char* text : {"null", "[1,2,{\"a\":1}]", "\"path\"", "5"}) {
    auto a = CallArgs::parse(text);
    ASSERT_TRUE(a.ok()) << text;
    EXPECT_EQ(a->find("a"), nullptr) << text;
  }
}

TEST(CallArgs, MalformedJsonIsAnErrorNotACrash) {
  // 1e400 is well-formed but too large for a double; the other texts end too early.
  for (const char* text : {"{\"copies\": 1e400}", "{\"data\": [1,2", "{", ""}) {
    EXPECT_FALSE(CallArgs::parse(text).ok()) << text;
  }
}

// Text that is not valid Unicode (a lone surrogate, as JavaScript strings
// may hold) is refused under the key whose value holds it.
TEST(CallArgs, RefusalOfAMalformedValueNamesItsKey) {
  struct Case {
    const char* text;
    const char* prefix;
  };
  // The third text breaks off inside the array, so `data` is blamed although `name` was read in
  // full.
  const Case cases[] = {
      {R"({"name":"a\ud800b","data":[1]})", "invalid args `name` for command `save_download`: "},
      {R"({"name":"x.pdf","data":[1,{"k":"\udc00"}]})", "invalid args `data` for command `save_download`: "},
      {R"({"name":"x.pdf","data":[1,2)", "invalid args `data` for command `save_download`: "},
      // A malformed key names no argument.
      {R"({"name":"x.pdf","\ud800":1})", "invalid args for command `save_download`: "},
  };
  for (const auto& c : cases) {
    auto a = CallArgs::parse_for("save_download", c.text);
    ASSERT_FALSE(a.ok()) << c.text;
    EXPECT_TRUE(a.error().starts_with(c.prefix)) << a.error();
  }
}

}  // namespace
}  // namespace varnoket::host
