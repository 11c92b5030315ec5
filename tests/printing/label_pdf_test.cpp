/*
 * Exercises the PDF side of label printing: fitting pages onto a 58 x 40 mm label, reading page
 * boxes and rotation through the page tree, and shifting the result. Small PDFs are built as text,
 * run through the function under test and, where the output should be rewritten, loaded again with
 * qpdf to look at the matrix and boxes. Where nothing needs changing, the output must equal the
 * input byte for byte. Refusals come back as error text in the Result, so those tests compare
 * messages.
 */
#include "printing/label_pdf.hpp"

#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <cmath>
#include <sstream>

#include "printing/process_runner.hpp"
#include "printing_test_support.hpp"

namespace varnoket::printing {
namespace {

using testing::make_pdf;
using testing::one_page_pdf;
using testing::stream_object;

// qpdf reads a memory file in place: the document keeps its own copy of the
// bytes, which may come from a temporary.
struct Loaded {
  // Held by pointer so that the buffer stays at the same address when a Loaded is moved; a short
  // string moved by value would take its characters along. Declared before pdf so that it is
  // destroyed after the document reading from it.
  std::unique_ptr<const std::string> bytes;
  std::unique_ptr<QPDF> pdf = std::make_unique<QPDF>();
  std::vector<QPDFObjectHandle> pages;
};

Loaded load(std::string bytes) {
  Loaded l;
  l.bytes = std::make_unique<const std::string>(std::move(bytes));
  // Must come before the parsing, which is where qpdf would print its warnings.
  l.pdf->setSuppressWarnings(true);
  l.pdf->processMemoryFile("out.pdf", l.bytes->data(), l.bytes->size());
  l.pages = l.pdf->getAllPages();
  return l;
}

// Works only when /Contents is a single stream, not an array, which holds for fitted pages. The
// data is returned with its filters decoded, so tests can search the operators as text.
std::string page_stream(QPDFObjectHandle page) {
  auto data = page.getKey("/Contents").getStreamData(qpdf_dl_all);
  return std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
}

// Goes through the printed form, so integers and reals are read alike.
std::vector<double> numbers_of(QPDFObjectHandle array) {
  std::vector<double> out;
  for (auto& item : array.aitems()) out.push_back(std::stod(item.unparse()));
  return out;
}

// Every document the pipeline writes must pass qpdf's own structure check.
void expect_qpdf_check_clean(const std::string& bytes) {
  // A failed ASSERT here leaves only this helper; the calling test carries on.
  testing::TempDir dir;
  auto file = dir.path() / "check.pdf";
  testing::write_file(file, bytes);
  auto run = run_process({"qpdf", "--check", file.string()}, {});
  ASSERT_TRUE(run.ok()) << run.error();
  EXPECT_TRUE(run->success()) << run->out << run->err;
  EXPECT_EQ(run->err, "");
}

// The label is 58 x 40 mm, which at 72 points per 25.4 mm is about 164.409 x 113.386 points. The
// expected numbers below derive from that size.
Result<std::string> fit(const std::string& pdf, int angle, FitMode mode) {
  return fit_label_pdf(pdf, angle, mode, 58, 40);
}

TEST(FitLabelPdf, MatricesOfTheDocumentedCases) {
  const auto pdf = one_page_pdf("/MediaBox [0 0 200 100]");
  struct Case {
    int angle;
    FitMode mode;
    const char* matrix;
  };
  // The page is 200 x 100 points. Fit takes the smaller ratio, 164.409 / 200 = 0.822047, and
  // centres the rest: (113.386 - 82.205) / 2 = 15.590551. Turned by 90 it is 100 x 200, so the
  // scale is 113.386 / 200 = 0.566929. Actual keeps the scale at 1 and centres, which makes x
  // negative: (164.409 - 200) / 2 = -17.795. Fill scales each axis on its own and so distorts the
  // page.
  const Case cases[] = {
      {90, FitMode::Fit, "0.000000 0.566929 -0.566929 0.000000 110.551181 "},
      {0, FitMode::Fit, "0.822047 0.000000 -0.000000 0.822047 0.000000 15.590551 cm"},
      {0, FitMode::Actual, "1.000000 0.000000 -0.000000 1.000000 -17.795276 6.692913 cm"},
      {0, FitMode::Fill, "0.822047 0.000000 -0.000000 1.133858 0.000000 -0.000000 cm"},
  };
  for (const auto& c : cases) {
    auto out = fit(pdf, c.angle, c.mode);
    ASSERT_TRUE(out.ok()) << out.error();
    expect_qpdf_check_clean(*out);
    auto doc = load(*out);
    ASSERT_EQ(doc.pages.size(), 1u);
    const std::string content = page_stream(doc.pages[0]);
    // The old content is enclosed in q and Q, so the matrix does not outlive it.
    EXPECT_EQ(content.rfind("q\n", 0), 0u) << content;
    EXPECT_NE(content.find(c.matrix), std::string::npos) << content;
    EXPECT_NE(content.find("cm\n0 0 20 20 re f\nQ\n"), std::string::npos) << content;
    auto media = numbers_of(doc.pages[0].getKey("/MediaBox"));
    ASSERT_EQ(media.size(), 4u);
    EXPECT_NEAR(media[2], 164.40945, 1e-4);
    EXPECT_NEAR(media[3], 113.38583, 1e-4);
    EXPECT_EQ(doc.pages[0].getKey("/CropBox").unparse(), doc.pages[0].getKey("/MediaBox").unparse());
    // The turn is already in the matrix; a /Rotate left on the page would turn it a second time.
    EXPECT_EQ(doc.pages[0].getKey("/Rotate").getIntValue(), 0);
    // A second run finds the label's size and passes the bytes through.
    auto again = fit(*out, 0, FitMode::Fit);
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(*again, *out);
  }
  // The 90 degree case: f is zero up to rounding.
  auto doc = load(*fit(pdf, 90, FitMode::Fit));
  // Skips the leading "q\n" to reach the six matrix numbers.
  std::istringstream words(page_stream(doc.pages[0]).substr(2));
  double m[6];
  for (double& v : m) words >> v;
  EXPECT_NEAR(m[5], 0, 1e-6);
}

// Half a millimetre is about 1.417 points. A page 1 point larger is within it and one 2 points
// larger is not. Only the size counts: the box starting at 10 10 passes as well.
TEST(FitLabelPdf, PassesThroughWithinHalfAMillimetre) {
  // 164.41 x 113.39 is 58 x 40 mm; 1 point more is still the label.
  for (const char* box : {"[0 0 164.41 113.39]", "[0 0 165.41 114.39]", "[10 10 174.41 123.39]"}) {
    auto pdf = one_page_pdf(std::string("/MediaBox ") + box);
    for (auto mode : {FitMode::Fit, FitMode::Actual, FitMode::Fill}) {
      auto out = fit(pdf, 0, mode);
      ASSERT_TRUE(out.ok());
      EXPECT_EQ(*out, pdf) << box;
    }
    // A turn always rewrites.
    EXPECT_NE(*fit(pdf, 180, FitMode::Fit), pdf);
  }
  // 2 points larger is rewritten and shrunk.
  auto bigger = fit(one_page_pdf("/MediaBox [0 0 166.41 115.39]"), 0, FitMode::Fit);
  // The height decides the scale: 113.386 / 115.39 = 0.9826, against 0.9880 for the width.
  ASSERT_TRUE(bigger.ok());
  auto doc = load(*bigger);
  EXPECT_NE(page_stream(doc.pages[0]).find("q\n0.98"), std::string::npos);
  // A tall page with /Rotate 90 already shows the label's size.
  auto turned = one_page_pdf("/MediaBox [0 0 113.39 164.41] /Rotate 90");
  EXPECT_EQ(*fit(turned, 0, FitMode::Fit), turned);
}

// In the expected matrix, 170.078740 is 150 x 1.133858: it brings the crop's right edge, x 150,
// down to the label's bottom edge. The 25.511811 centres the 113.386 point square across the
// label's width.
TEST(FitLabelPdf, InheritedBoxesRotationAndCropBox) {
  // Boxes and /Rotate on the page tree, a CropBox that narrows the page.
  auto pdf = one_page_pdf("/CropBox [50 0 150 100]", "/MediaBox [0 0 200 100] /Rotate 90");
  auto out = fit(pdf, 0, FitMode::Fit);
  ASSERT_TRUE(out.ok()) << out.error();
  expect_qpdf_check_clean(*out);
  auto doc = load(*out);
  // Box 100 x 100 from x 50, shown turned clockwise by the inherited 90, so
  // the content turns by 270 counter-clockwise: scale 40 mm / 100.
  EXPECT_NE(page_stream(doc.pages[0]).find("0.000000 -1.133858 1.133858 0.000000 25.511811 170.078740 cm"),
            std::string::npos)
      << page_stream(doc.pages[0]);
  // The page needs its own 0, or it would still inherit 90 from the page tree.
  EXPECT_EQ(doc.pages[0].getKey("/Rotate").getIntValue(), 0);
}

// The path starts in one stream and is drawn in the other, so both must share one q/Q pair. The
// newline between them keeps "m" and "10" from running together.
TEST(FitLabelPdf, ContentStreamArraysAreJoined) {
  auto pdf = make_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents [4 0 R 5 0 R] >>",
                       stream_object("0 0 m"), stream_object("10 10 l S")});
  auto out = fit(pdf, 0, FitMode::Fit);
  ASSERT_TRUE(out.ok()) << out.error();
  EXPECT_NE(page_stream(load(*out).pages[0]).find("cm\n0 0 m\n10 10 l S\nQ\n"), std::string::npos);
}

TEST(FitLabelPdf, Failures) {
  const auto good = one_page_pdf("/MediaBox [0 0 200 100]");
  struct Case {
    std::string pdf;
    double width, height;
    std::string text;
  };
  // The first two pages are fine; the third has no MediaBox on itself or its parent, and that
  // alone refuses the whole document.
  const std::string three_pages = make_pdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>",
      "<< /Type /Page /Parent 2 0 R >>",
  });
  // Box corners are not reordered: [100 0 0 100] has a width of -100 and is refused. The last case
  // parses as a document but its content stream cannot be decompressed, so it fails later, with
  // the page message.
  const Case cases[] = {
      {good, 0, 40, "Размер этикетки задан неверно"},
      {good, 58, NAN, "Размер этикетки задан неверно"},
      {good, INFINITY, 40, "Размер этикетки задан неверно"},
      {"garbage, not a PDF at all", 58, 40, "Не удалось разобрать PDF: "},
      {make_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>"}), 58, 40,
       "В PDF нет страниц"},
      {three_pages, 58, 40, "У страницы PDF нет размера (MediaBox) — печатать нечего"},
      {one_page_pdf("/MediaBox [0 0 0 100]"), 58, 40, "Размер страницы PDF нулевой или отрицательный"},
      {one_page_pdf("/MediaBox [100 0 0 100]"), 58, 40, "Размер страницы PDF нулевой или отрицательный"},
      {one_page_pdf("/MediaBox [0 0 100]"), 58, 40, "У страницы PDF нет размера (MediaBox) — печатать нечего"},
      {make_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                 "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R >>",
                 "<< /Length 5 /Filter /FlateDecode >>\nstream\nxxxxx\nendstream"}),
       58, 40, "Не удалось прочитать страницу PDF: "},
  };
  for (const auto& c : cases) {
    auto out = fit_label_pdf(c.pdf, 0, FitMode::Fit, c.width, c.height);
    ASSERT_FALSE(out.ok()) << c.text;
    EXPECT_EQ(out.error().rfind(c.text, 0), 0u) << out.error();
    // A text ending in a colon is only a prefix, and some detail must follow it.
    if (c.text.ends_with(": ")) {
      EXPECT_GT(out.error().size(), c.text.size());
    }
  }
}

// The page itself counts as the first level: with 31 nodes above it the top one is the 32nd and is
// still read, with 32 it is out of reach. Such a bound also ends the search when /Parent links
// form a loop.
TEST(PageAttributes, InheritanceStopsAfterThirtyTwoLevels) {
  // A chain of page tree nodes above the page; the MediaBox sits on the top.
  auto chain = [](int levels_above_page) {
    std::vector<std::string> objs = {"<< /Type /Catalog /Pages 2 0 R >>"};
    const int first_node = 2, page = first_node + levels_above_page;
    for (int n = first_node; n < page; ++n) {
      std::string parent = n == first_node ? "/MediaBox [0 0 10 20]" : "/Parent " + std::to_string(n - 1) + " 0 R";
      objs.push_back("<< /Type /Pages /Kids [" + std::to_string(n + 1) + " 0 R] /Count 1 " + parent + " >>");
    }
    objs.push_back("<< /Type /Page /Parent " + std::to_string(page - 1) + " 0 R /Rotate 450 >>");
    return make_pdf(objs);
  };
  auto at_limit = load(chain(31));
  auto box = inherited_page_attribute(at_limit.pages[0], "/MediaBox");
  ASSERT_TRUE(box);
  EXPECT_EQ((*box)[3], 20);
  EXPECT_FALSE(inherited_page_attribute(at_limit.pages[0], "/CropBox"));
  // The rotation comes back as written, not reduced to 90.
  EXPECT_EQ(inherited_page_rotation(at_limit.pages[0]), 450);
  auto beyond = load(chain(32));
  EXPECT_FALSE(inherited_page_attribute(beyond.pages[0], "/MediaBox"));
  EXPECT_FALSE(effective_page_box(beyond.pages[0]));
}

TEST(PageAttributes, EffectiveBoxIsTheCropWithinTheMedia) {
  struct Case {
    std::string page_extra;
    PageBox expected;
  };
  // A CropBox is cut to the MediaBox; one that lies wholly outside or lacks a number is ignored in
  // favour of the MediaBox. The last case is rounded to float because 164.41 as a double would not
  // compare equal.
  const Case cases[] = {
      {"/MediaBox [0 0 200 100] /CropBox [-10 10 150 300]", {0, 10, 150, 100}},
      {"/MediaBox [0 0 200 100] /CropBox [300 300 400 400]", {0, 0, 200, 100}},
      {"/MediaBox [0 0 200 100] /CropBox [0 0 200]", {0, 0, 200, 100}},
      {"/MediaBox [0 0 2e2 100] /CropBox [0 0 200 100]", {0, 0, 200, 100}},
      {"/MediaBox [0 0 164.41 113.39]", {0, 0, static_cast<float>(164.41), static_cast<float>(113.39)}},
  };
  for (const auto& c : cases) {
    auto doc = load(one_page_pdf(c.page_extra));
    auto box = effective_page_box(doc.pages[0]);
    // The valid CropBox does not stand in for the missing MediaBox.
    if (c.page_extra.find("2e2") != std::string::npos) {
      // "2e2" is no PDF number: the MediaBox is unreadable.
      EXPECT_FALSE(box);
      continue;
    }
    ASSERT_TRUE(box) << c.page_extra;
    EXPECT_EQ(*box, c.expected) << c.page_extra;
  }
}

// The content stays where it is and the page window moves the opposite way. An offset of 10 mm
// right and 2 mm down turns [0 0 100 50] into about [-28.35 5.67 71.65 55.67].
TEST(ShiftLabelPdf, MovesBoxesAgainstTheOffset) {
  auto pdf = one_page_pdf("", "/MediaBox [0 0 100 50]");
  auto out = shift_label_pdf(pdf, 10, -2);
  ASSERT_TRUE(out.ok()) << out.error();
  expect_qpdf_check_clean(*out);
  auto doc = load(*out);
  auto media = numbers_of(doc.pages[0].getKey("/MediaBox"));
  const double k = kPointsPerMm;
  EXPECT_NEAR(media[0], -10 * k, 1e-9);
  EXPECT_NEAR(media[1], 2 * k, 1e-9);
  EXPECT_NEAR(media[2], 100 - 10 * k, 1e-9);
  EXPECT_NEAR(media[3], 50 + 2 * k, 1e-9);
  EXPECT_FALSE(doc.pages[0].hasKey("/CropBox"));

  EXPECT_EQ(shift_label_pdf(pdf, 0, 0).value(), pdf);
  // Exactly 10 mm is accepted, as above. Infinity gets the not-a-number message, so that check
  // must precede the range check; NaN would slip through a plain comparison with 10.
  EXPECT_EQ(shift_label_pdf(pdf, 10.01, 0).error(), "Сдвиг больше 10 мм — проверьте размер этикетки");
  EXPECT_EQ(shift_label_pdf(pdf, 0, -10.01).error(), "Сдвиг больше 10 мм — проверьте размер этикетки");
  EXPECT_EQ(shift_label_pdf(pdf, NAN, 0).error(), "Сдвиг задан не числом");
  EXPECT_EQ(shift_label_pdf(pdf, 0, INFINITY).error(), "Сдвиг задан не числом");
  EXPECT_EQ(shift_label_pdf("junk", 1, 0).error().rfind("Не удалось разобрать PDF: ", 0), 0u);
}

// The page already has the label's size, so fitting leaves it alone and any change comes from the
// shift. The same format is altered step by step: the 3 mm offset is still set when the width
// becomes -1.
TEST(PrepareLabelPdf, FormatDrivesFitAndShift) {
  auto pdf = one_page_pdf("/MediaBox [0 0 164.41 113.39]");
  EXPECT_EQ(prepare_label_pdf(pdf, std::nullopt).value(), pdf);
  LabelFormat f;
  f.width_mm = 58;
  f.height_mm = 40;
  EXPECT_EQ(prepare_label_pdf(pdf, f).value(), pdf);
  f.offset_x_mm = NAN;
  EXPECT_EQ(prepare_label_pdf(pdf, f).error(), "Сдвиг задан не числом");
  f.offset_x_mm = 3;
  auto shifted = prepare_label_pdf(pdf, f);
  ASSERT_TRUE(shifted.ok());
  EXPECT_NEAR(numbers_of(load(*shifted).pages[0].getKey("/MediaBox"))[0], -3 * kPointsPerMm, 1e-6);
  f.width_mm = -1;
  EXPECT_EQ(prepare_label_pdf(pdf, f).error(), "Размер этикетки задан неверно");
}

}  // namespace
}  // namespace varnoket::printing
