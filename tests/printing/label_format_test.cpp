/*
 * Checks how a label format is read and interpreted, with no printer or PDF involved. JSON goes
 * through decode_label_format, which refuses missing or wrongly typed fields but leaves the fit
 * mode as text; parse_fit_mode and label_rotation then turn the loose fields into a mode and an
 * angle. The last test goes the other way and compares records written as JSON text, key order and
 * nulls included.
 */
#include "printing/label_format.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "printing/printing_records.hpp"

namespace varnoket::printing {
namespace {

using nlohmann::json;

LabelFormat format_with(std::optional<std::int64_t> rotation, std::optional<std::string> orientation) {
  LabelFormat f;
  f.width_mm = 58;
  f.height_mm = 40;
  f.rotation = rotation;
  f.orientation = std::move(orientation);
  return f;
}

TEST(LabelRotation, NormalisesAndPrefersRotationOverOrientation) {
  struct Case {
    std::optional<std::int64_t> rotation;
    std::optional<std::string> orientation;
    int expected;
  };
  // A rotation wins over the orientation even when it is 0, and negative angles wrap: -450 + 720 =
  // 270. Angles that are not quarter turns count as 0. Modulo 360, INT64_MIN comes to 352 and
  // INT64_MAX to 7, so both give 0; adding 360 before taking the remainder would overflow on
  // INT64_MAX.
  const Case cases[] = {
      {-90, std::nullopt, 270},
      {450, std::nullopt, 90},
      {45, std::nullopt, 0},
      {360, std::nullopt, 0},
      {180, std::nullopt, 180},
      {-450, std::nullopt, 270},
      {0, "landscape", 0},
      {std::nullopt, "landscape", 90},
      {std::nullopt, "Landscape", 0},
      {std::nullopt, std::nullopt, 0},
      {INT64_MIN, std::nullopt, 0},
      {INT64_MAX, std::nullopt, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(label_rotation(format_with(c.rotation, c.orientation)), c.expected)
        << (c.rotation ? std::to_string(*c.rotation) : "none") << " " << c.orientation.value_or("none");
  }
}

// Matching is case-sensitive, and an unknown or missing word falls back to Fit instead of failing.
TEST(ParseFitMode, ExactKeywordsOnly) {
  EXPECT_EQ(parse_fit_mode("actual"), FitMode::Actual);
  EXPECT_EQ(parse_fit_mode("fill"), FitMode::Fill);
  EXPECT_EQ(parse_fit_mode("Actual"), FitMode::Fit);
  EXPECT_EQ(parse_fit_mode("fit"), FitMode::Fit);
  EXPECT_EQ(parse_fit_mode(std::nullopt), FitMode::Fit);
}

TEST(DecodeLabelFormat, SizeOnlyGivesDefaults) {
  // The unknown key is ignored and a null rotation counts as absent.
  auto f = decode_label_format(json{{"widthMm", 58}, {"heightMm", 40.5}, {"purpose", "x"}, {"rotation", nullptr}});
  ASSERT_TRUE(f.ok()) << f.error();
  EXPECT_EQ(f->width_mm, 58);
  EXPECT_EQ(f->height_mm, 40.5);
  EXPECT_FALSE(f->rotation);
  EXPECT_FALSE(f->orientation);
  EXPECT_EQ(parse_fit_mode(f->fit_mode), FitMode::Fit);
  EXPECT_EQ(f->offset_x_mm, 0);
  EXPECT_EQ(f->offset_y_mm, 0);
}

TEST(DecodeLabelFormat, Refusals) {
  auto missing = decode_label_format(json{{"widthMm", 58}});
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "missing field `heightMm`");
  // 1e2 is refused like 90.5 because the parser stores it as floating point; 9223372036854775808
  // is one past INT64_MAX.
  EXPECT_FALSE(decode_label_format(json::parse(R"({"widthMm":58,"heightMm":40,"rotation":90.5})")).ok());
  EXPECT_FALSE(decode_label_format(json::parse(R"({"widthMm":58,"heightMm":null})")).ok());
  EXPECT_FALSE(decode_label_format(json::parse(R"({"widthMm":58,"heightMm":40,"rotation":1e2})")).ok());
  EXPECT_FALSE(decode_label_format(json::parse(R"({"widthMm":58,"heightMm":40,"rotation":9223372036854775808})")).ok());
}

TEST(PrintingRecords, KeysInOrderWithNulls) {
  EXPECT_EQ(to_json(Printer{"Zebra", "Zebra", true, false, false}).dump(),
            R"({"name":"Zebra","displayName":"Zebra","isDefault":true,"isOnline":false,"isAccepting":false})");
  PageSizeInfo letter{"Letter", std::nullopt, std::nullopt, true, std::nullopt};
  EXPECT_EQ(to_json(letter).dump(),
            R"({"current":"Letter","widthMm":null,"heightMm":null,"supportsCustom":true,"media":null})");
  // JSON has no infinity, so nlohmann writes it as null, like an absent size.
  PageSizeInfo custom{"Custom.58x40mm", 58.0, std::numeric_limits<double>::infinity(), false,
                      MediaTracking{"MediaTracking", "Continuous", "Web"}};
  EXPECT_EQ(to_json(custom).dump(),
            R"({"current":"Custom.58x40mm","widthMm":58.0,"heightMm":null,"supportsCustom":false,)"
            R"("media":{"option":"MediaTracking","current":"Continuous","gapChoice":"Web"}})");
}

}  // namespace
}  // namespace varnoket::printing
