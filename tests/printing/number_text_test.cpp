/*
 * Pins number conversion that ignores the process locale: fixed_text writes a double with a given
 * count of decimals, and read_decimal takes a whole string or gives no value. Two tables check the
 * plain rules, then a fixture switches to a decimal-comma locale and checks that label PDFs still
 * keep their points.
 */
#include "printing/number_text.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

#include "printing/label_pdf.hpp"
#include "printing_test_support.hpp"

namespace varnoket::printing {
namespace {

// Values such as 58.5 and -1.25 are exact in binary, so they are true ties: 58.5 goes down to 58,
// 59.5 up to 60.
TEST(FixedText, RoundsHalfToEven) {
  struct Case {
    double value;
    int decimals;
    const char* text;
  };
  const Case cases[] = {{58.5, 0, "58"},    {59.5, 0, "60"},
                        {0.5, 0, "0"},      {40.4, 0, "40"},
                        {101.6, 0, "102"},  {0.5669291338582677, 6, "0.566929"},
                        {-1.25, 1, "-1.2"}, {110.55118110236221, 6, "110.551181"},
                        {10, 0, "10"}};
  for (const auto& c : cases) EXPECT_EQ(fixed_text(c.value, c.decimals), c.text) << c.value;
}

// The whole string must be used up, so a trailing space or a comma refuses it, while 1e999
// overflows to infinity.
TEST(ReadDecimal, AcceptsWhatCReadsWithoutTheLocale) {
  EXPECT_EQ(read_decimal("+1.5"), 1.5);
  EXPECT_EQ(read_decimal(".5"), 0.5);
  EXPECT_EQ(read_decimal("-.5"), -0.5);
  EXPECT_EQ(read_decimal("5."), 5.0);
  EXPECT_EQ(read_decimal("1e3"), 1000.0);
  EXPECT_TRUE(std::isinf(*read_decimal("inf")));
  EXPECT_TRUE(std::isnan(*read_decimal("nan")));
  EXPECT_TRUE(std::isinf(*read_decimal("1e999")));
  EXPECT_FALSE(read_decimal(""));
  EXPECT_FALSE(read_decimal("4 "));
  EXPECT_FALSE(read_decimal("1,5"));
  EXPECT_FALSE(read_decimal("0x10"));
  EXPECT_FALSE(read_decimal("--1"));
}

// The desktop sets the process locale from the environment; under a Russian
// locale C's number functions use a decimal comma.
class RussianLocale : public ::testing::Test {
 protected:
  void SetUp() override {
    // Copied into a string because the next setlocale call may overwrite the returned text.
    // TearDown runs even after a skip.
    saved_ = std::setlocale(LC_ALL, nullptr);
    if (std::setlocale(LC_ALL, "ru_RU.UTF-8") == nullptr) GTEST_SKIP() << "ru_RU.UTF-8 cannot be made here";
  }
  void TearDown() override { std::setlocale(LC_ALL, saved_.c_str()); }

 private:
  std::string saved_;
};

TEST_F(RussianLocale, NumbersInPdfAndOptionsKeepTheirPoint) {
  EXPECT_EQ(fixed_text(0.5669291338582677, 6), "0.566929");
  EXPECT_EQ(read_decimal("164.41"), 164.41);

  // A page with real-number boxes, turned: its matrix and boxes must be
  // read and written with points.
  auto pdf = testing::one_page_pdf("/MediaBox [0 0 200.5 100.25]");
  auto out = fit_label_pdf(pdf, 90, FitMode::Fit, 58, 40);
  ASSERT_TRUE(out.ok()) << out.error();
  EXPECT_NE(out->find("/MediaBox [ 0 0 164.40945 113.385826 ]"), std::string::npos);
  // A page already at the label size must come back byte for byte.
  auto again = fit_label_pdf(*out, 0, FitMode::Fit, 58, 40);
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(*again, *out);
  auto shifted = shift_label_pdf(pdf, 1.5, 0);
  ASSERT_TRUE(shifted.ok());
  EXPECT_NE(shifted->find("/MediaBox [ -4.251968503937008 0 196.248031496063 100.25 ]"), std::string::npos) << *shifted;
}

}  // namespace
}  // namespace varnoket::printing
