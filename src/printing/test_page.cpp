/*
 * Builds the calibration page and sends it one of two ways. Both entry points settle the format,
 * refuse an undrawable size and draw the PDF; the preview then runs the bytes through the label
 * pipeline in memory, while printing writes them to a private folder for print_pdf_file.
 */
#include "printing/test_page.hpp"

#include <unistd.h>

#include <cmath>

#include "common/private_temp_dir.hpp"
#include "printing/label_pdf.hpp"
#include "printing/print_jobs.hpp"
#include "printing/test_page_pdf.hpp"

namespace varnoket::printing {

LabelFormat test_page_format(const std::optional<LabelFormat>& format) {
  LabelFormat f;
  if (format) {
    f = *format;
  } else {
    f.width_mm = 58;
    f.height_mm = 40;
  }
  f.fit_mode = "actual";
  return f;
}

// Use this copy only after drawing: build_test_page_pdf takes the turn from the format it is
// given, so a cleared one would lose it.
LabelFormat test_page_print_format(const LabelFormat& format) {
  LabelFormat f = format;
  f.rotation = 0;
  f.orientation.reset();
  return f;
}

namespace {

// Tests the product because a finite size such as 1e308 mm overflows once converted to points.
bool drawable(const LabelFormat& f) {
  return std::isfinite(f.width_mm * kPointsPerMm) && std::isfinite(f.height_mm * kPointsPerMm);
}

}  // namespace

Result<std::string> render_test_page(const std::optional<LabelFormat>& format) {
  const LabelFormat f = test_page_format(format);
  if (!drawable(f)) return fail(kBadLabelSize);
  std::string pdf = build_test_page_pdf(f);
  auto ready = prepare_label_pdf(pdf, test_page_print_format(f));
  if (!ready) return pdf;
  return std::move(ready).value();
}

Result<void> print_test_page(const std::optional<std::string>& printer, const std::optional<LabelFormat>& format,
                             const ProcessRunner& run) {
  const LabelFormat f = test_page_format(format);
  if (!drawable(f)) return fail(kBadLabelSize);
  const std::string pdf = build_test_page_pdf(f);
  // Stays in scope until print_pdf_file has returned, since that call still reads the file by its
  // path.
  auto dir = PrivateTempDir::create(temp_folder(), "varnoket-");
  if (!dir) return fail("Не удалось создать тестовую страницу: " + dir.error());
  const auto path = dir->path() / ("varnoket-test-" + std::to_string(::getpid()) + ".pdf");
  auto written = write_private_file(path, pdf);
  if (!written) return fail("Не удалось создать тестовую страницу: " + written.error());
  return print_pdf_file(path.string(), printer, test_page_print_format(f), 1, run);
}

}  // namespace varnoket::printing
