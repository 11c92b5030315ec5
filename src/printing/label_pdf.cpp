/*
 * Fits label PDFs to a label size and shifts them, working in memory on QPDF documents. Fitting
 * replaces a page's content with the same content under a transformation matrix and gives the page
 * new boxes; shifting moves the boxes only and leaves the content alone. prepare_label_pdf fits
 * first and then shifts the result, and each of the two steps parses and writes the document for
 * itself. Lengths arrive in millimetres and are converted to points before any geometry.
 * Exceptions from the PDF library are caught here and come back as failures or empty values.
 */
#include "printing/label_pdf.hpp"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <vector>

#include "printing/number_text.hpp"

namespace varnoket::printing {
namespace {

constexpr double kTolerance = 1.4173228346456694;  // half a millimetre in points
constexpr int kMaxTreeLevels = 32;
constexpr double kMaxShiftMm = 10.0;

// Brings an angle into 0..359 and keeps it only if it is a quarter turn: -90 gives 270, 450 gives
// 90, 45 gives 0. label_matrix relies on getting one of these four values.
int normalise_angle(long long degrees) {
  long long r = degrees % 360;
  if (r < 0) r += 360;
  return r % 90 == 0 ? static_cast<int>(r) : 0;
}

// PDF numbers as 32-bit floats widened again, read without the C locale
// functions that the PDF library itself would use for reals.
std::optional<double> pdf_number(QPDFObjectHandle obj) {
  if (obj.isInteger()) return static_cast<double>(static_cast<float>(obj.getIntValue()));
  if (obj.isReal()) {
    auto v = read_decimal(obj.getRealValue());
    if (!v) return std::nullopt;
    return static_cast<double>(static_cast<float>(*v));
  }
  return std::nullopt;
}

// Walks from the page up its /Parent chain, at most kMaxTreeLevels
// dictionaries, and gives the first dictionary that has the key.
std::optional<QPDFObjectHandle> find_inherited(QPDFObjectHandle page, const std::string& key) {
  QPDFObjectHandle node = page;
  // The cap ends the walk when damaged /Parent links form a loop. The page itself counts as the
  // first level.
  for (int level = 0; level < kMaxTreeLevels; ++level) {
    if (!node.isDictionary()) return std::nullopt;
    if (node.hasKey(key)) return node.getKey(key);
    if (!node.hasKey("/Parent")) return std::nullopt;
    QPDFObjectHandle parent = node.getKey("/Parent");
    if (!parent.isIndirect()) return std::nullopt;
    node = parent;
  }
  return std::nullopt;
}

std::string error_text(const std::exception& e) { return e.what(); }

// The page handles refer to objects that belong to pdf, so the two travel together. Holding the
// QPDF by pointer keeps its address the same when a Document is moved into a Result.
struct Document {
  std::unique_ptr<QPDF> pdf = std::make_unique<QPDF>();
  std::vector<QPDFObjectHandle> pages;
};

Result<Document> load(std::string_view bytes) {
  Document doc;
  try {
    // Warnings would go to the process's error stream; the caller only
    // wants a result.
    doc.pdf->setSuppressWarnings(true);
    // The library reads from this buffer without copying it and fetches stream data later, so the
    // caller's bytes must stay valid until save has finished.
    doc.pdf->processMemoryFile("label.pdf", bytes.data(), bytes.size());
    doc.pages = doc.pdf->getAllPages();
  } catch (const std::exception& e) {
    return fail("Не удалось разобрать PDF: " + error_text(e));
  }
  if (doc.pages.empty()) return fail("В PDF нет страниц");
  return doc;
}

Result<std::string> save(Document& doc) {
  try {
    QPDFWriter writer(*doc.pdf);
    // The memory output has to be chosen before write, and the buffer can be fetched only after
    // it.
    writer.setOutputMemory();
    writer.write();
    auto buffer = writer.getBufferSharedPointer();
    return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
  } catch (const std::exception& e) {
    return fail("Не удалось собрать PDF: " + error_text(e));
  }
}

// The label's own box is written with 32-bit precision; a shifted box keeps
// the precision of the arithmetic.
QPDFObjectHandle label_box_array(double W, double H) {
  auto array = QPDFObjectHandle::newArray();
  for (double v : {0.0, 0.0, W, H}) array.appendItem(QPDFObjectHandle::newReal(float_text(static_cast<float>(v))));
  return array;
}

// Subtracts the offset from both corners, so the size stays the same. Moving the box left makes
// the content appear further right: with dx = 5, [0 0 100 50] becomes [-5 0 95 50] and a mark at x
// = 10 lies 15 from the left edge.
QPDFObjectHandle shifted_box_array(const PageBox& box, double dx, double dy) {
  auto array = QPDFObjectHandle::newArray();
  for (double v : {box[0] - dx, box[1] - dy, box[2] - dx, box[3] - dy})
    array.appendItem(QPDFObjectHandle::newReal(double_text(v)));
  return array;
}

// Joins the page's streams, decoded, into one text that can be wrapped as a whole. A page without
// /Contents gives an empty text, not a failure; a stream that cannot be decoded throws and ends as
// a failure.
Result<std::string> page_content(QPDFObjectHandle page) {
  try {
    QPDFObjectHandle contents = page.getKey("/Contents");
    std::vector<QPDFObjectHandle> streams;
    if (contents.isStream()) {
      streams.push_back(contents);
    } else if (contents.isArray()) {
      for (int i = 0; i < contents.getArrayNItems(); ++i) {
        QPDFObjectHandle item = contents.getArrayItem(i);
        if (!item.isStream()) return fail("Не удалось прочитать страницу PDF: /Contents holds a non-stream item");
        streams.push_back(item);
      }
    } else if (!contents.isNull()) {
      return fail("Не удалось прочитать страницу PDF: /Contents is neither a stream nor an array");
    }
    std::string text;
    for (std::size_t i = 0; i < streams.size(); ++i) {
      // Streams of one page split only at token boundaries; the line feed
      // keeps the last token of one from running into the next.
      if (i > 0) text += '\n';
      auto data = streams[i].getStreamData(qpdf_dl_all);
      text.append(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
    }
    return text;
  } catch (const std::exception& e) {
    return fail("Не удалось прочитать страницу PDF: " + error_text(e));
  }
}

struct Matrix {
  double a, b, c, d, e, f;
};

// Builds the matrix that turns the box counter-clockwise by theta, scales it and centres it on a W
// by H label. For box [0 0 100 50], theta 90 and a 50 by 100 label both scales are 1 and the
// matrix is 0 1 -1 0 50 0, which takes corner (100, 0) to (50, 100). The box must have a positive
// width and height, because both are divisors.
Matrix label_matrix(const PageBox& box, int theta, FitMode mode, double W, double H) {
  const double llx = box[0], lly = box[1];
  const double bw = box[2] - box[0], bh = box[3] - box[1];
  const double cos_t = theta == 0 ? 1 : theta == 180 ? -1 : 0;
  const double sin_t = theta == 90 ? 1 : theta == 270 ? -1 : 0;
  const bool sideways = theta == 90 || theta == 270;
  // Width and height of the page after the turn; a quarter turn swaps them.
  const double w2 = sideways ? bh : bw;
  const double h2 = sideways ? bw : bh;
  // Fill keeps both scales, so the page may be stretched unevenly. Fit takes the smaller: a 100 by
  // 50 page on a 200 by 200 label has scales 2 and 4, uses 2, and the 100 points left in height
  // are split into 50 below and 50 above.
  double sx = W / w2, sy = H / h2;
  if (mode == FitMode::Fit) sx = sy = std::min(sx, sy);
  if (mode == FitMode::Actual) sx = sy = 1;
  // Turning about the origin moves the box to negative coordinates; tx and ty bring it back so
  // that its lower left corner is at 0, 0 again.
  double tx = 0, ty = 0;
  if (theta == 90) tx = bh;
  if (theta == 180) tx = bw, ty = bh;
  if (theta == 270) ty = bw;
  return Matrix{cos_t * sx,
                sin_t * sy,
                -sin_t * sx,
                cos_t * sy,
                (tx + lly * sin_t - llx * cos_t) * sx + (W - w2 * sx) / 2,
                (ty - lly * cos_t - llx * sin_t) * sy + (H - h2 * sy) / 2};
}

// The q and Q pair confines the matrix to the old content. The line feed before Q keeps it apart
// from the content's last token.
std::string wrapped_content(const Matrix& m, const std::string& old_content) {
  std::string out = "q\n";
  for (double v : {m.a, m.b, m.c, m.d, m.e, m.f}) out += fixed_text(v, 6) + ' ';
  out += "cm\n";
  out += old_content;
  out += "\nQ\n";
  return out;
}

bool fits_label(const std::vector<QPDFObjectHandle>& pages, double W, double H) {
  for (const auto& page : pages) {
    auto box = effective_page_box(page);
    // A page without a usable box counts as not fitting, which sends the document to rewrite_page,
    // where the error is reported.
    if (!box) return false;
    double w = (*box)[2] - (*box)[0], h = (*box)[3] - (*box)[1];
    int rot = normalise_angle(inherited_page_rotation(page));
    // Compares the size as displayed: a 50 by 100 box with /Rotate 90 counts as 100 by 50.
    if (rot == 90 || rot == 270) std::swap(w, h);
    // Written as a negated "within tolerance" so that a NaN size does not pass as fitting.
    if (!(std::fabs(w - W) <= kTolerance && std::fabs(h - H) <= kTolerance)) return false;
  }
  return true;
}

Result<void> rewrite_page(Document& doc, QPDFObjectHandle page, int angle, FitMode mode, double W, double H) {
  auto box = effective_page_box(page);
  if (!box) return fail("У страницы PDF нет размера (MediaBox) — печатать нечего");
  // Must come before label_matrix, which divides by these sizes. The negated form rejects NaN too.
  if (!((*box)[2] - (*box)[0] > 0) || !((*box)[3] - (*box)[1] > 0))
    return fail("Размер страницы PDF нулевой или отрицательный");
  // /Rotate turns the page clockwise for display; the label shows the page as
  // a viewer does, then turns it counter-clockwise by the requested angle.
  int theta = normalise_angle(angle - normalise_angle(inherited_page_rotation(page)));
  Matrix m = label_matrix(*box, theta, mode, W, H);
  auto content = page_content(page);
  if (!content) return fail(content.error());
  try {
    QPDFObjectHandle stream = QPDFObjectHandle::newStream(doc.pdf.get(), wrapped_content(m, *content));
    QPDFObjectHandle label_box = label_box_array(W, H);
    page.replaceKey("/Contents", stream);
    page.replaceKey("/MediaBox", label_box);
    page.replaceKey("/CropBox", label_box.shallowCopy());
    // The matrix already contains the page's own rotation. An explicit 0 is needed, because
    // removing the key would let a value from a parent node apply again.
    page.replaceKey("/Rotate", QPDFObjectHandle::newInteger(0));
  } catch (const std::exception& e) {
    return fail("Страница PDF повреждена: " + error_text(e));
  }
  return {};
}

}  // namespace

// Accepts only an array of exactly four numbers. A missing key, another length or a non-number
// gives no box, and so does an exception from the library.
std::optional<PageBox> inherited_page_attribute(QPDFObjectHandle page, const std::string& key) {
  try {
    auto found = find_inherited(page, key);
    if (!found || !found->isArray() || found->getArrayNItems() != 4) return std::nullopt;
    PageBox box{};
    for (int i = 0; i < 4; ++i) {
      auto v = pdf_number(found->getArrayItem(i));
      if (!v) return std::nullopt;
      box[static_cast<std::size_t>(i)] = *v;
    }
    return box;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Gives the stored value as it is, possibly negative or not a quarter turn, so callers pass it
// through normalise_angle.
long long inherited_page_rotation(QPDFObjectHandle page) {
  try {
    auto found = find_inherited(page, "/Rotate");
    if (!found || !found->isInteger()) return 0;
    return found->getIntValue();
  } catch (const std::exception&) {
    return 0;
  }
}

std::optional<PageBox> effective_page_box(QPDFObjectHandle page) {
  auto media = inherited_page_attribute(page, "/MediaBox");
  if (!media) return std::nullopt;
  auto crop = inherited_page_attribute(page, "/CropBox");
  if (!crop) return media;
  const PageBox& m = *media;
  const PageBox& c = *crop;
  // fmax/fmin ignore a NaN operand.
  double x_lo = std::fmax(c[0], m[0]), x_hi = std::fmin(c[2], m[2]);
  double y_lo = std::fmax(c[1], m[1]), y_hi = std::fmin(c[3], m[3]);
  // The crop box counts only where it overlaps the media box: media [0 0 100 50] with crop [10 0
  // 200 50] gives [10 0 100 50]. Without a positive overlap the media box is used.
  if (x_hi - x_lo > 0 && y_hi - y_lo > 0) return PageBox{x_lo, y_lo, x_hi, y_hi};
  return media;
}

bool label_size_is_valid(double width_mm, double height_mm) {
  // A size finite in millimetres may still overflow in points.
  const double W = width_mm * kPointsPerMm, H = height_mm * kPointsPerMm;
  return std::isfinite(W) && std::isfinite(H) && W > 0 && H > 0;
}

Result<std::string> fit_label_pdf(std::string_view pdf, int angle, FitMode mode, double width_mm, double height_mm) {
  if (!label_size_is_valid(width_mm, height_mm)) return fail(kBadLabelSize);
  auto doc = load(pdf);
  if (!doc) return fail(doc.error());
  const int turn = normalise_angle(angle);
  const double W = width_mm * kPointsPerMm, H = height_mm * kPointsPerMm;
  // Decided before any page is changed, since the input itself is returned. One page that does not
  // fit causes all of them to be rewritten.
  if (turn == 0 && fits_label(doc->pages, W, H)) return std::string(pdf);
  Document& d = doc.value();
  for (const auto& page : d.pages) {
    // The pages are changed in place, but nothing is written until the loop is done, so a failure
    // on a later page yields no partial PDF.
    auto done = rewrite_page(d, page, turn, mode, W, H);
    if (!done) return fail(done.error());
  }
  return save(d);
}

Result<std::string> shift_label_pdf(std::string_view pdf, double dx_mm, double dy_mm) {
  // NaN has to be caught first, because its comparison with the limit below is false and would let
  // it through.
  if (!std::isfinite(dx_mm) || !std::isfinite(dy_mm)) return fail("Сдвиг задан не числом");
  if (std::fabs(dx_mm) > kMaxShiftMm || std::fabs(dy_mm) > kMaxShiftMm)
    return fail("Сдвиг больше " + fixed_text(kMaxShiftMm, 0) + " мм — проверьте размер этикетки");
  if (dx_mm == 0 && dy_mm == 0) return std::string(pdf);
  auto doc = load(pdf);
  if (!doc) return fail(doc.error());
  const double dx = dx_mm * kPointsPerMm, dy = dy_mm * kPointsPerMm;
  for (auto& page : doc.value().pages) {
    for (const char* key : {"/MediaBox", "/CropBox"}) {
      auto box = inherited_page_attribute(page, key);
      if (!box) continue;
      try {
        // Sets the key on the page itself even when the box was inherited, so the parent's box and
        // the pages sharing it are not moved by this.
        page.replaceKey(key, shifted_box_array(*box, dx, dy));
      } catch (const std::exception& e) {
        return fail("Страница PDF повреждена: " + error_text(e));
      }
    }
  }
  return save(doc.value());
}

Result<std::string> prepare_label_pdf(std::string_view pdf, const std::optional<LabelFormat>& format) {
  if (!format) return std::string(pdf);
  auto fitted = fit_label_pdf(pdf, label_rotation(*format), parse_fit_mode(format->fit_mode), format->width_mm,
                              format->height_mm);
  if (!fitted) return fitted;
  const double dx = format->offset_x_mm, dy = format->offset_y_mm;
  // Zero offsets skip a second parse and write. NaN is sent on so that shift_label_pdf refuses it.
  if (dx != 0 || dy != 0 || std::isnan(dx) || std::isnan(dy)) return shift_label_pdf(*fitted, dx, dy);
  return fitted;
}

}  // namespace varnoket::printing
