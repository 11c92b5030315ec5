/*
 * Checks the built-in test page from its line layout up to the finished PDF. Many cases split the
 * output of test_page_content into lines and compare drawing operators by position or pattern, so
 * the drawing order (frames, ruler, then texts) is part of what they pin. Others take the file
 * from build_test_page_pdf and read it back with QPDF, by byte offset or through the qpdf,
 * pdffonts and pdftoppm tools. The last cases call the line breaker and the size search directly,
 * with the same font.
 */
#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include "printing/label_pdf.hpp"
#include "printing/number_text.hpp"
#include "printing/test_page.hpp"
#include "printing/test_page_font.hpp"
#include "printing/test_page_layout.hpp"
#include "printing/test_page_pdf.hpp"
#include "printing_test_support.hpp"

namespace varnoket::printing {
namespace {

constexpr double kMm = kPointsPerMm;
const char* const kFontPath = VARNOKET_TEST_PAGE_FONT;

// Goes through test_page_format, so the tests draw from the same prepared format as the printing
// code rather than from raw fields.
LabelFormat format_of(double width, double height, std::optional<std::int64_t> rotation = std::nullopt) {
  LabelFormat f;
  f.width_mm = width;
  f.height_mm = height;
  f.rotation = rotation;
  return test_page_format(f);
}

// A final newline adds no empty line. When no newline is left, end is npos and end - at still
// exceeds what remains, so substr takes the rest.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

// regex_match has to cover the whole line, so a pattern for the start of a line needs a closing
// `.*`. The order of the lines is kept.
std::vector<std::string> matching(const std::vector<std::string>& lines, const std::string& pattern) {
  std::vector<std::string> out;
  const std::regex re(pattern);
  for (const auto& l : lines)
    if (std::regex_match(l, re)) out.push_back(l);
  return out;
}

// Identity-H reads two bytes per glyph, so each id becomes four upper-case digits, highest first:
// id 42 gives "002A". The shift binds tighter than the mask, which leaves one digit at a time.
std::string hex_of(const std::string& text) {
  std::string hex;
  for (std::uint16_t id : ttf::text_glyph_ids(test_page_font(), text)) {
    static const char* digits = "0123456789ABCDEF";
    for (int shift = 12; shift >= 0; shift -= 4) hex += digits[id >> shift & 0xF];
  }
  return hex;
}

// The bottom and left ticks of a page as drawn in its content.
struct Ticks {
  std::vector<std::string> bottom, left;
};

// The back-reference \1 demands the same x at both ends for a bottom tick and the same y for a
// left one. Each starts at 14.17 points, which is 5 mm, the outer edge of the innermost frame.
Ticks ticks_of(const std::vector<std::string>& content) {
  return {matching(content, R"((\S+) 14\.17 m \1 \S+ l S)"), matching(content, R"(14\.17 (\S+) m \S+ \1 l S)")};
}

TEST(TestPagePdf, DefaultPageFramesRulerAndTexts) {
  const LabelFormat f = test_page_format(std::nullopt);
  EXPECT_EQ(f.width_mm, 58);
  EXPECT_EQ(f.height_mm, 40);
  EXPECT_EQ(f.fit_mode, "actual");
  const std::string pdf = build_test_page_pdf(f);
  // The second line carries four bytes above 127, the customary sign that a PDF holds binary data.
  EXPECT_EQ(pdf.rfind("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n", 0), 0u);
  EXPECT_NE(pdf.find("/MediaBox [0 0 164.41 113.39]"), std::string::npos);

  const auto content = lines_of(test_page_content(f, test_page_font()));
  // Line widths and rectangles alternate. Each rectangle is inset by half its line width, so the
  // outer edges of the strokes lie 0, 2 and 5 mm from the label edge: 5 mm is 14.17 points, plus
  // 0.6 for the 1.2 line gives 14.77.
  const std::vector<std::string> frames(content.begin(), content.begin() + 7);
  EXPECT_EQ(frames,
            (std::vector<std::string>{"0.5 w", "0.25 0.25 163.91 112.89 re S", "0.8 w", "6.07 6.07 152.27 101.25 re S",
                                      "1.2 w", "14.77 14.77 134.86 83.84 re S", "0.5 w"}));
  // Ticks stand every 10 mm from the label edge, 3 mm long, or 6 mm at each 50. The inner frame
  // ends 5 mm before the far edge, at 53 mm across and 35 mm up, so the last ticks are at 50 and
  // 30.
  const Ticks ticks = ticks_of(content);
  EXPECT_EQ(ticks.bottom, (std::vector<std::string>{"28.35 14.17 m 28.35 22.68 l S", "56.69 14.17 m 56.69 22.68 l S",
                                                    "85.04 14.17 m 85.04 22.68 l S", "113.39 14.17 m 113.39 22.68 l S",
                                                    "141.73 14.17 m 141.73 31.18 l S"}));
  EXPECT_EQ(ticks.left, (std::vector<std::string>{"14.17 28.35 m 22.68 28.35 l S", "14.17 56.69 m 22.68 56.69 l S",
                                                  "14.17 85.04 m 22.68 85.04 l S"}));
  // Seven frame lines, five bottom ticks and three left ticks fill positions 0 to 14. The texts
  // follow between q and Q, so a turn applied to them cannot reach the frames or the ruler.
  EXPECT_EQ(content.at(15), "q");
  EXPECT_EQ(content.back(), "Q");

  const auto texts = test_page_texts(f);
  ASSERT_EQ(texts.size(), 5u);
  EXPECT_EQ(texts[1], "Тестовая страница 58 × 40 мм");
  EXPECT_EQ(texts[4], "версия 0.18.0");
  // Every text on one line at the largest size that fits the 58 x 40 frame,
  // set from the top down.
  const auto shown = matching(content, R"(BT /F1 \S+ Tf 19\.84 \S+ Td <[0-9A-F]+> Tj ET)");
  ASSERT_EQ(shown.size(), 5u);
  for (std::size_t i = 0; i < texts.size(); ++i)
    EXPECT_NE(shown[i].find("<" + hex_of(texts[i]) + ">"), std::string::npos) << texts[i];
}

TEST(TestPagePdf, FontIsEmbeddedWholeWithItsMetrics) {
  const std::string pdf = build_test_page_pdf(test_page_format(std::nullopt));
  const auto file = testing::read_file(kFontPath);
  const ttf::FontInfo& font = test_page_font();
  // PDF font metrics count in thousandths of an em whatever the font's own unit is: half an em
  // becomes 500.
  auto per_mille = [&](double v) { return std::to_string(std::lround(v * 1000 / font.units_per_em)); };

  QPDF doc;
  doc.processMemoryFile("test-page", pdf.data(), pdf.size());
  QPDFObjectHandle page = doc.getAllPages().at(0);
  auto type0 = page.getKey("/Resources").getKey("/Font").getKey("/F1");
  EXPECT_EQ(type0.getKey("/Subtype").getName(), "/Type0");
  EXPECT_EQ(type0.getKey("/Encoding").getName(), "/Identity-H");
  auto cid = type0.getKey("/DescendantFonts").getArrayItem(0);
  EXPECT_EQ(cid.getKey("/Subtype").getName(), "/CIDFontType2");
  auto descriptor = cid.getKey("/FontDescriptor");
  auto font_file = descriptor.getKey("/FontFile2");
  // /Length counts the stored bytes and /Length1 the decoded ones. Both equal the file size
  // because the font is stored without compression.
  EXPECT_EQ(font_file.getDict().getKey("/Length").getIntValue(), static_cast<long long>(file.size()));
  EXPECT_EQ(font_file.getDict().getKey("/Length1").getIntValue(), static_cast<long long>(file.size()));
  // Raw data skips any stream filter, so this comparison would fail if the font were compressed or
  // cut down to a subset.
  auto embedded = font_file.getRawStreamData();
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(embedded->getBuffer()), embedded->getSize()), file);

  EXPECT_EQ(descriptor.getKey("/FontBBox").unparse(), "[ " + per_mille(font.x_min) + " " + per_mille(font.y_min) + " " +
                                                          per_mille(font.x_max) + " " + per_mille(font.y_max) + " ]");
  EXPECT_EQ(std::to_string(descriptor.getKey("/Ascent").getIntValue()), per_mille(font.ascent));
  EXPECT_EQ(std::to_string(descriptor.getKey("/Descent").getIntValue()), per_mille(font.descent));
  EXPECT_EQ(std::to_string(descriptor.getKey("/CapHeight").getIntValue()), per_mille(font.cap_height));

  // /W: ascending glyph ids, each with its own width, never glyph 0.
  auto widths = cid.getKey("/W");
  // The array is read as pairs of a glyph id and a one-element width list, hence the even count
  // and the step of two.
  ASSERT_EQ(widths.getArrayNItems() % 2, 0);
  std::vector<long long> ids;
  for (int i = 0; i < widths.getArrayNItems(); i += 2) {
    const long long id = widths.getArrayItem(i).getIntValue();
    ids.push_back(id);
    auto width = widths.getArrayItem(i + 1);
    ASSERT_EQ(width.getArrayNItems(), 1);
    EXPECT_EQ(std::to_string(width.getArrayItem(0).getIntValue()),
              per_mille(ttf::glyph_advance(font, static_cast<std::uint16_t>(id))));
  }
  // is_sorted lets equal neighbours through, so the adjacent_find check is needed as well to prove
  // that the ids strictly ascend.
  EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
  EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
  EXPECT_EQ(std::count(ids.begin(), ids.end(), 0), 0);
  // A space draws nothing but still moves the pen. Without an entry of its own it would take the
  // font's default width.
  EXPECT_EQ(std::count(ids.begin(), ids.end(), ttf::glyph_for_char(font, U' ')), 1);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), ttf::glyph_for_char(font, U'×')), 1);
}

TEST(TestPagePdf, CrossReferencePointsAtEveryObject) {
  const std::string pdf = build_test_page_pdf(test_page_format(std::nullopt));
  const std::size_t startxref = pdf.rfind("startxref\n");
  ASSERT_NE(startxref, std::string::npos);
  // "startxref\n" is 10 characters long, and stoul stops at the line break after the number.
  const std::size_t xref = std::stoul(pdf.substr(startxref + 10));
  ASSERT_EQ(pdf.substr(xref, 9), "xref\n0 9\n");
  // The heading "xref\n0 9\n" takes 9 bytes. Every entry after it is exactly 20 bytes, so entry n
  // starts at entries + 20 * n.
  const std::size_t entries = xref + 9;
  EXPECT_EQ(pdf.substr(entries, 20), "0000000000 65535 f \n");
  // Entry 0 heads the list of free objects and was checked above; the real objects are 1 to 8. Any
  // change in the number of objects has to be carried into the 9s and the 8 of this test.
  for (int n = 1; n <= 8; ++n) {
    const std::string entry = pdf.substr(entries + 20 * n, 20);
    ASSERT_EQ(entry.substr(10), " 00000 n \n") << n;
    const std::size_t offset = std::stoul(entry.substr(0, 10));
    const std::string header = std::to_string(n) + " 0 obj\n";
    EXPECT_EQ(pdf.compare(offset, header.size(), header), 0) << n;
  }
  // The comparison runs to the end of the file, so nothing may follow %%EOF.
  EXPECT_EQ(pdf.substr(entries + 20 * 9),
            "trailer\n<< /Size 9 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n");
}

TEST(TestPagePdf, ToolsAcceptAndRenderThePage) {
  testing::TempDir dir;
  const auto path = dir.path() / "test-page.pdf";
  testing::write_file(path, build_test_page_pdf(test_page_format(std::nullopt)));

  auto check = run_process({"qpdf", "--check", path.string()}, {});
  ASSERT_TRUE(check.ok()) << check.error();
  EXPECT_TRUE(check->success()) << check->out << check->err;
  EXPECT_NE(check->out.find("No syntax or stream encoding errors found"), std::string::npos) << check->out;

  auto fonts = run_process({"pdffonts", path.string()}, {});
  ASSERT_TRUE(fonts.ok()) << fonts.error();
  // The last two columns matched are "embedded" and "subset": the font must be in the file, and
  // whole.
  EXPECT_TRUE(std::regex_search(fonts->out, std::regex(R"(PTSans\s+CID TrueType\s+Identity-H\s+yes\s+no)")))
      << fonts->out;

  // Gray image at 72 dpi, one pixel a point: dark pixels inside the text area
  // (right of the ruler, above the bottom ticks) mean the glyphs were drawn.
  auto render = run_process({"pdftoppm", "-r", "72", "-gray", path.string(), (dir.path() / "page").string()}, {});
  ASSERT_TRUE(render.ok()) << render.error();
  ASSERT_TRUE(render->success()) << render->err;
  // Without -singlefile, pdftoppm adds the page number to the prefix it was given.
  const std::string image = testing::read_file(dir.path() / "page-1.pgm");
  std::smatch header;
  // The pattern ends in a single white-space character, because pixel data starts right after it
  // and its first byte may itself look like white space. The match keeps iterators into image,
  // which therefore has to stay alive and unchanged.
  ASSERT_TRUE(std::regex_search(image, header, std::regex(R"(^P5\s+(\d+)\s+(\d+)\s+255\s)")));
  const int width = std::stoi(header[1]);
  const int height = std::stoi(header[2]);
  const std::string pixels = image.substr(header.length());
  int dark = 0;
  // Rows count from the top. The 35 rows left out at the bottom cover the long tick, which ends at
  // 31.18 points, and starting at column 25 clears the left ticks, which end at 22.68. The other
  // margins keep the frames out of the count.
  for (int y = 20; y < height - 35; ++y)
    for (int x = 25; x < width - 20; ++x) dark += static_cast<unsigned char>(pixels.at(y * width + x)) < 128;
  EXPECT_GT(dark, 200);
}

TEST(TestPagePdf, RotationTurnsOnlyTheTexts) {
  struct Case {
    std::int64_t rotation;
    std::string turn;
    double text_height_mm;
  };
  // A matrix `0 1 -1 0 164.41 0` sends (x, y) to (164.41 - y, x), a counter-clockwise quarter turn
  // moved back onto the page. The text frame is then 58 mm high instead of 40. A turn of -180
  // counts as 180, and 45, not being a quarter turn, leaves the texts upright.
  const std::vector<Case> cases = {{0, "q", 40},
                                   {90, "q 0 1 -1 0 164.41 0 cm", 58},
                                   {-180, "q -1 0 0 -1 164.41 113.39 cm", 40},
                                   {270, "q 0 -1 1 0 0 113.39 cm", 58},
                                   {45, "q", 40}};
  for (const Case& c : cases) {
    const LabelFormat f = format_of(58, 40, c.rotation);
    EXPECT_NE(build_test_page_pdf(f).find("/MediaBox [0 0 164.41 113.39]"), std::string::npos) << c.rotation;
    const auto content = lines_of(test_page_content(f, test_page_font()));
    EXPECT_EQ(content.at(15), c.turn) << c.rotation;
    // The ruler measures the label itself, so its ticks stay the same whatever the turn.
    EXPECT_EQ(ticks_of(content).bottom.size(), 5u) << c.rotation;
    // The first line sits 7 mm below the top of the turned text frame.
    std::smatch m;
    const std::regex shown(R"(BT /F1 (\S+) Tf 19\.84 (\S+) Td <.*)");
    ASSERT_TRUE(std::regex_match(content.at(17), m, shown));
    const double size = std::stod(m[1]);
    ASSERT_TRUE(std::regex_match(content.at(16), m, shown));
    EXPECT_EQ(m[2], fixed_text(c.text_height_mm * kMm - 7 * kMm - 1.25 * size, 2)) << c.rotation;
  }
}

TEST(TestPagePdf, LargeLabelHasLongTicksEveryFiftyMillimetres) {
  const auto content = lines_of(test_page_content(format_of(100, 150), test_page_font()));
  EXPECT_EQ(content.at(1), "0.25 0.25 282.96 424.70 re S");
  EXPECT_EQ(content.at(5), "14.77 14.77 253.92 395.65 re S");
  const Ticks ticks = ticks_of(content);
  // The frame ends at 95 mm across and 145 mm up, so ticks run from 10 to 90 (nine) and from 10 to
  // 140 (fourteen). Only 50 is long at the bottom, and 50 and 100 on the left.
  EXPECT_EQ(ticks.bottom.size(), 9u);
  EXPECT_EQ(matching(ticks.bottom, R"(.* 31\.18 l S)"), (std::vector<std::string>{"141.73 14.17 m 141.73 31.18 l S"}));
  EXPECT_EQ(ticks.left.size(), 14u);
  EXPECT_EQ(matching(ticks.left, R"(.* 31\.18 \S+ l S)"),
            (std::vector<std::string>{"14.17 141.73 m 31.18 141.73 l S", "14.17 283.46 m 31.18 283.46 l S"}));
}

TEST(TestPagePdf, TinyLabelFallsBackToTheSmallestSize) {
  const auto content = lines_of(test_page_content(format_of(10, 10), test_page_font()));
  const auto shown = matching(content, R"(BT /F1 .*)");
  ASSERT_FALSE(shown.empty());
  // The title is 1.25 times the body size, so the smallest body size of 5.00 goes with a title of
  // 6.25. The texts are drawn even though they cannot fit.
  EXPECT_EQ(shown.front().rfind("BT /F1 6.25 Tf ", 0), 0u);
  for (std::size_t i = 1; i < shown.size(); ++i) EXPECT_EQ(shown[i].rfind("BT /F1 5.00 Tf ", 0), 0u) << shown[i];
  // The first tick would stand at 10 mm, beyond an inner frame that ends at 5 mm.
  EXPECT_TRUE(ticks_of(content).bottom.empty());
}

// Absurd sizes from the page still give a PDF at once: the ruler stops at
// the largest page a PDF reader shows.
TEST(TestPagePdf, AbsurdSizesAnswerWithABoundedRuler) {
  // At one tick per 10 mm, 508 ticks reach 5080 mm, or 14400 points. Infinity and NaN are included
  // because the ruler must end for them too.
  for (double size : {1e9, 1e300, std::numeric_limits<double>::infinity(), std::nan("")}) {
    const LabelFormat f = format_of(size, size);
    const Ticks ticks = ticks_of(lines_of(test_page_content(f, test_page_font())));
    EXPECT_LE(ticks.bottom.size(), 508u) << size;
    EXPECT_LE(ticks.left.size(), 508u) << size;
  }
  for (double size : {1e9, 1e300}) EXPECT_EQ(render_test_page(format_of(size, 40)).value().rfind("%PDF-1.4\n", 0), 0u);
}

// A size whose points are not finite has no page to draw: the page never
// carries "inf" or "nan".
TEST(TestPagePdf, SizesNotFiniteInPointsAreRefused) {
  const double inf = std::numeric_limits<double>::infinity();
  // 1e308 mm is still a finite double, but multiplying by about 2.83 points per mm overflows it. A
  // check on the millimetres alone would let it through.
  for (auto [w, h] : std::vector<std::pair<double, double>>{{1e308, 40}, {58, -1e308}, {inf, 40}, {58, std::nan("")}}) {
    const LabelFormat f = format_of(w, h);
    EXPECT_EQ(render_test_page(f).error(), "Размер этикетки задан неверно") << w << " " << h;
    EXPECT_EQ(fit_label_pdf(testing::one_page_pdf("/MediaBox [0 0 200 100]"), 0, FitMode::Fit, w, h).error(),
              "Размер этикетки задан неверно");
  }
}

TEST(TestPageLayout, BreaksAtWordsOnlyWhenNeeded) {
  const ttf::FontInfo& font = test_page_font();
  const std::string text = "Деления линейки через 10 мм";
  const double size = 8;
  // The font gives widths in ems, so the size turns them into points, the unit of the width limit.
  auto width_of = [&](const std::string& s) { return ttf::text_width_em(font, s) * size; };
  struct Case {
    double width;
    std::vector<std::string> lines;
  };
  // A line exactly as wide as the limit still fits. A word wider than the limit stays whole on a
  // line of its own, as with "Деления" at 0.01 points too little, while "10 мм" still shares one
  // line there.
  const std::vector<Case> cases = {
      {width_of(text), {text}},
      {width_of("Деления линейки через"), {"Деления линейки через", "10 мм"}},
      {width_of("Деления линейки"), {"Деления линейки", "через 10 мм"}},
      {width_of("Деления") - 0.01, {"Деления", "линейки", "через", "10 мм"}},
      {-1, {"Деления", "линейки", "через", "10", "мм"}},
  };
  for (const Case& c : cases) EXPECT_EQ(layout_text_lines(font, text, c.width, size), c.lines) << c.width;
  // Leading, trailing and doubled spaces produce no empty words.
  EXPECT_EQ(layout_text_lines(font, "  а  б ", -1, size), (std::vector<std::string>{"а", "б"}));
}

TEST(TestPageLayout, PicksTheLargestSizeThatFits) {
  const ttf::FontInfo& font = test_page_font();
  const std::vector<std::string> texts = {"Заголовок", "строка"};
  // Title 1.25 s and one line of s, each with a 1.35 advance, plus two gaps of 0.25 s.
  auto height_at = [](double s) { return 1.25 * s * 1.35 + s * 1.35 + 2 * 0.25 * s; };
  EXPECT_DOUBLE_EQ(layout_test_page_texts(font, texts, 1000, height_at(9)).size, 9.0);
  // The sum may differ from the layout's own in its last bits, so 1e-9 keeps rounding from
  // rejecting a size that just fits. Taking 0.001 away instead drops the result one step, from 7.3
  // to 7.2.
  EXPECT_DOUBLE_EQ(layout_test_page_texts(font, texts, 1000, height_at(7.3) + 1e-9).size, 7.3);
  EXPECT_DOUBLE_EQ(layout_test_page_texts(font, texts, 1000, height_at(7.3) - 0.001).size, 7.2);
  // No size fits a height of 1 point, so the smallest one is returned rather than an error.
  EXPECT_DOUBLE_EQ(layout_test_page_texts(font, texts, 1000, 1).size, 5.0);
  // Seven words that never share a line are more than six lines at any size.
  const auto crowded = layout_test_page_texts(font, {"а б в г д е ж"}, 0, 1000);
  EXPECT_DOUBLE_EQ(crowded.size, 5.0);
  EXPECT_EQ(crowded.blocks.at(0).size, 6.25);
  // The fallback keeps all seven lines; the limit of six affects the choice of size and cuts no
  // text.
  EXPECT_EQ(crowded.blocks.at(0).lines.size(), 7u);
}

}  // namespace
}  // namespace varnoket::printing
