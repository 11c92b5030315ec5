/*
 * Writes the test page as a complete PDF by hand: frames and ruler ticks along the label's edges,
 * then the texts in an embedded font. The content stream is built first because its object states
 * its length. PdfWriter then appends the objects in order, noting the byte offset of each, and
 * finish() turns those offsets into the cross-reference table. The same text list feeds both the
 * drawing and the glyph widths, so the two cover the same glyphs.
 */
#include "printing/test_page_pdf.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "printing/label_pdf.hpp"
#include "printing/number_text.hpp"
#include "printing/test_page_font.hpp"
#include "printing/test_page_layout.hpp"

namespace varnoket::printing {
namespace {

constexpr double kMm = kPointsPerMm;

struct Frame {
  double margin_mm;
  double line_width;
};
constexpr std::array<Frame, 3> kFrames = {{{0, 0.5}, {2, 0.8}, {5, 1.2}}};

constexpr double kRulerStepMm = 10;
constexpr double kTickStart = 5 * kMm;
constexpr double kTickEnd = 8 * kMm;
constexpr double kLongTickEnd = 11 * kMm;
// Ticks are drawn no further than the largest page PDF readers show (200 in,
// 14,400 points): past it they could not be seen, and an absurd label size
// would otherwise keep the loop going for minutes or, once adding a step no
// longer changes the position, for ever.
constexpr double kRulerLimitMm = 5080;

// Left and top margin of the texts; the width loss below is this margin on both sides.
constexpr double kTextMargin = 7 * kMm;
constexpr double kTextWidthLoss = 14 * kMm;
constexpr double kTextHeightLoss = 16 * kMm;
// These three must equal the factors in the layout code, which measured the height with them.
constexpr double kTitleScale = 1.25;
constexpr double kLineAdvance = 1.35;
constexpr double kGapAfterText = 0.25;

std::string n2(double v) { return fixed_text(v, 2); }

// True at multiples of 50 mm: 100 / 50 leaves no fraction, while 60 / 50 leaves 0.2.
bool is_long_tick(double position_mm) {
  const double q = position_mm / 50;
  return q - std::floor(q) < 0.001;
}

std::string frames_and_ruler(double width, double height, const LabelFormat& f) {
  std::string out;
  for (const Frame& frame : kFrames) {
    // PDF centres a stroke on its path, so half the line width is added to put the outer edge
    // exactly on the margin. For the 2 mm frame on a 58 mm label, the inset is 5.67 + 0.4 = 6.07
    // points and the width 164.41 - 12.14 = 152.27.
    const double inset = frame.margin_mm * kMm + frame.line_width / 2;
    const double loss = 2 * frame.margin_mm * kMm + frame.line_width;
    out += double_text(frame.line_width) + " w\n";
    out += n2(inset) + " " + n2(inset) + " " + n2(width - loss) + " " + n2(height - loss) + " re S\n";
  }
  out += "0.5 w\n";
  // The strict comparison leaves out a tick on the far edge: 58 mm gets ticks at 10 to 50, and 40
  // mm at 10 to 30.
  for (double t = kRulerStepMm; t < std::min(f.width_mm, kRulerLimitMm); t += kRulerStepMm) {
    const std::string x = n2(t * kMm);
    out += x + " " + n2(kTickStart) + " m " + x + " " + n2(is_long_tick(t) ? kLongTickEnd : kTickEnd) + " l S\n";
  }
  for (double t = kRulerStepMm; t < std::min(f.height_mm, kRulerLimitMm); t += kRulerStepMm) {
    const std::string y = n2(t * kMm);
    out += n2(kTickStart) + " " + y + " m " + n2(is_long_tick(t) ? kLongTickEnd : kTickEnd) + " " + y + " l S\n";
  }
  return out;
}

// Each matrix turns the text's axes and moves its origin to the corner where the turned text
// starts: at 90, (x, y) lands on (width - y, x), so lines run upwards from the bottom right. Every
// branch opens a `q` that test_page_content closes with `Q`.
std::string text_turn(int rotation, double width, double height) {
  switch (rotation) {
    case 90:
      return "q 0 1 -1 0 " + n2(width) + " 0 cm\n";
    case 180:
      return "q -1 0 0 -1 " + n2(width) + " " + n2(height) + " cm\n";
    case 270:
      return "q 0 -1 1 0 0 " + n2(height) + " cm\n";
    default:
      return "q\n";
  }
}

// Identity-H reads two-byte codes, here the glyph ids themselves, so each id takes four hex
// digits, highest first: 65 becomes 0041.
std::string glyph_hex(const ttf::FontInfo& font, std::string_view line) {
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  std::string hex;
  for (std::uint16_t id : ttf::text_glyph_ids(font, line)) {
    for (int shift = 12; shift >= 0; shift -= 4) hex += kDigits[id >> shift & 0xF];
  }
  return hex;
}

std::string texts(const LabelFormat& f, const ttf::FontInfo& font, double text_width, double text_height) {
  const TextLayout layout =
      layout_test_page_texts(font, test_page_texts(f), text_width - kTextWidthLoss, text_height - kTextHeightLoss);
  std::string out;
  // The first baseline lies one title size below the top margin, since PDF's y axis points up and
  // text is placed by its baseline.
  double y = text_height - kTextMargin - kTitleScale * layout.size;
  for (const TextBlock& block : layout.blocks) {
    for (const std::string& line : block.lines) {
      out += "BT /F1 " + n2(block.size) + " Tf " + n2(kTextMargin) + " " + n2(y) + " Td <" + glyph_hex(font, line) +
             "> Tj ET\n";
      y -= kLineAdvance * block.size;
    }
    y -= kGapAfterText * layout.size;
  }
  return out;
}

// PDF states font measures in thousandths of an em: an advance of 1024 in a font of 2048 units
// becomes 500. test_page_font() stops the program on zero units, so the division holds.
long per_mille(double value, const ttf::FontInfo& font) { return std::lround(value * 1000 / font.units_per_em); }

// Yields the /W entries, such as "12 [500] 40 [610]", with each glyph listed once in rising order.
// Glyph 0 is left to the /DW default.
std::string widths_text(const LabelFormat& f, const ttf::FontInfo& font) {
  std::vector<std::uint16_t> ids;
  for (const std::string& text : test_page_texts(f)) {
    auto text_ids = ttf::text_glyph_ids(font, text);
    ids.insert(ids.end(), text_ids.begin(), text_ids.end());
  }
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  std::string out;
  for (std::uint16_t id : ids) {
    if (id == 0) continue;
    if (!out.empty()) out += ' ';
    out += std::to_string(id) + " [" + std::to_string(per_mille(ttf::glyph_advance(font, id), font)) + "]";
  }
  return out;
}

// A cross-reference entry must be exactly 20 bytes, so the offset is padded to ten digits: 15
// becomes 0000000015. The size test keeps the unsigned subtraction from wrapping.
std::string ten_digits(std::size_t offset) {
  std::string digits = std::to_string(offset);
  return std::string(digits.size() < 10 ? 10 - digits.size() : 0, '0') + digits;
}

class PdfWriter {
 public:
  explicit PdfWriter(std::size_t reserve) { out_.reserve(reserve); }

  void raw(std::string_view bytes) { out_ += bytes; }

  // The call order gives the object its number, starting at 1.
  void object(std::string_view body) {
    offsets_.push_back(out_.size());
    out_ += std::to_string(offsets_.size()) + " 0 obj\n";
    out_ += body;
    out_ += "\nendobj\n";
  }

  // Callable only on an expiring writer, because it moves the buffer out.
  std::string finish() && {
    const std::size_t xref = out_.size();
    // Counts the free entry 0 as well, so eight objects give 9.
    const std::string count = std::to_string(offsets_.size() + 1);
    out_ += "xref\n0 " + count + "\n0000000000 65535 f \n";
    for (std::size_t offset : offsets_) out_ += ten_digits(offset) + " 00000 n \n";
    out_ += "trailer\n<< /Size " + count + " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return std::move(out_);
  }

 private:
  std::string out_;
  std::vector<std::size_t> offsets_;
};

}  // namespace

std::vector<std::string> test_page_texts(const LabelFormat& format) {
  return {
      "Варнокет",
      "Тестовая страница " + fixed_text(format.width_mm, 0) + " × " + fixed_text(format.height_mm, 0) + " мм",
      "Рамки: 0 / 2 / 5 мм от края",
      "Деления линейки через 10 мм",
      "версия " VARNOKET_VERSION,
  };
}

// Frames and ruler are drawn before the turn and stay aligned with the label. The texts are laid
// out in their own turned area: a 58 x 40 label at 90 gives them 40 x 58.
std::string test_page_content(const LabelFormat& format, const ttf::FontInfo& font) {
  const double width = format.width_mm * kMm;
  const double height = format.height_mm * kMm;
  const int rotation = label_rotation(format);
  const bool turned = rotation == 90 || rotation == 270;
  std::string out = frames_and_ruler(width, height, format);
  out += text_turn(rotation, width, height);
  out += texts(format, font, turned ? height : width, turned ? width : height);
  out += "Q\n";
  return out;
}

std::string build_test_page_pdf(const LabelFormat& format) {
  const ttf::FontInfo& font = test_page_font();
  const auto font_file = test_page_font_file();
  const std::string_view font_bytes(reinterpret_cast<const char*>(font_file.data()), font_file.size());
  const std::string content = test_page_content(format, font);
  const std::string font_length = std::to_string(font_bytes.size());

  PdfWriter pdf(font_bytes.size() + 8192);
  // The four bytes above 127 mark the file as binary for tools that would otherwise treat it as
  // text.
  pdf.raw("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
  // The bodies refer to each other by fixed numbers, from this catalog as 1 to the page content as
  // 8, so adding or moving an object means renumbering those references.
  pdf.object("<< /Type /Catalog /Pages 2 0 R >>");
  pdf.object("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + n2(format.width_mm * kMm) + " " +
             n2(format.height_mm * kMm) + "] /Resources << /Font << /F1 4 0 R >> >> /Contents 8 0 R >>");
  pdf.object("<< /Type /Font /Subtype /Type0 /BaseFont /PTSans /Encoding /Identity-H /DescendantFonts [5 0 R] >>");
  pdf.object(
      "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /PTSans /CIDSystemInfo << /Registry (Adobe) /Ordering "
      "(Identity) /Supplement 0 >> /FontDescriptor 6 0 R /DW 1000 /W [" +
      widths_text(format, font) + "] /CIDToGIDMap /Identity >>");
  pdf.object("<< /Type /FontDescriptor /FontName /PTSans /Flags 4 /FontBBox [" +
             std::to_string(per_mille(font.x_min, font)) + " " + std::to_string(per_mille(font.y_min, font)) + " " +
             std::to_string(per_mille(font.x_max, font)) + " " + std::to_string(per_mille(font.y_max, font)) +
             "] /ItalicAngle 0 /Ascent " + std::to_string(per_mille(font.ascent, font)) + " /Descent " +
             std::to_string(per_mille(font.descent, font)) + " /CapHeight " +
             std::to_string(per_mille(font.cap_height, font)) + " /StemV 80 /FontFile2 7 0 R >>");
  // The font is stored uncompressed, so both lengths are the same; the newline before endstream is
  // not counted.
  pdf.object("<< /Length " + font_length + " /Length1 " + font_length + " >>\nstream\n" + std::string(font_bytes) +
             "\nendstream");
  // The content already ends with a newline, counted in its length, so endstream follows directly.
  pdf.object("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream");
  return std::move(pdf).finish();
}

}  // namespace varnoket::printing
