// Fitting label PDFs: a typical one-page shipping label and a 50-page batch.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "printing/label_format.hpp"
#include "printing/label_pdf.hpp"

namespace {

using varnoket::printing::LabelFormat;
using varnoket::printing::prepare_label_pdf;

// An A4 page per label with some text and lines, as marketplace labels come.
std::string label_pdf(int pages) {
  // An object's number is its index plus one, so the catalog is 1, the page tree 2 and the font 3.
  // The page tree stays blank until the page numbers are known.
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "",
                                      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
  std::string kids;
  const std::string content =
      "BT /F1 24 Tf 40 780 Td (SHIPMENT 0123456789) Tj ET\n"
      "4 w 40 700 m 555 700 l S\n"
      "0 0 0 rg 40 400 515 250 re f\n"
      "BT /F1 12 Tf 40 380 Td (Recipient: Warehouse 7, gate 3) Tj ET\n";
  for (int i = 0; i < pages; ++i) {
    // Read before either push, so it is the number the page object is about to get; its content
    // stream takes the next one. The first page is 4 with content 5, the second 6 with content 7.
    const int page = static_cast<int>(objects.size()) + 1;
    kids += std::to_string(page) + " 0 R ";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595.28 841.89] /Contents " +
                      std::to_string(page + 1) + " 0 R /Resources << /Font << /F1 3 0 R >> >> >>");
    objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
  std::string out = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    // Taken before the object is appended, so it points at the first digit of its "N 0 obj" line.
    // The first is 9, the length of the header line.
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::size_t xref = out.size();
  out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (auto off : offsets) {
    std::string num = std::to_string(off);
    // A cross-reference entry has a fixed width of 20 bytes, so the offset is padded to ten
    // digits: 9 becomes 0000000009.
    out += std::string(10 - num.size(), '0') + num + " 00000 n \n";
  }
  out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return out;
}

void fit_label(benchmark::State& state) {
  // Built ahead of the loop, so the timing leaves out making the input.
  const std::string pdf = label_pdf(static_cast<int>(state.range(0)));
  LabelFormat format;
  format.width_mm = 100;
  format.height_mm = 150;
  for (auto _ : state) {
    auto out = prepare_label_pdf(pdf, format);
    if (!out.ok()) state.SkipWithError(out.error().c_str());
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(fit_label)->Arg(1)->Arg(50)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
