/*
 * Prints the test page, answering null on success, or renders it and answers the PDF as raw bytes,
 * which invoke_handler sends without JSON.
 */
#include "host/printing_commands.hpp"
#include "printing/test_page.hpp"

namespace varnoket::host {

Answer cmd_print_test_page(const OptText& printer, const OptFormat& format) {
  auto printed = printing::print_test_page(printer, format);
  if (!printed) return fail(printed.error());
  return nlohmann::ordered_json(nullptr);
}

Answer cmd_render_test_page(const OptFormat& format) {
  auto pdf = printing::render_test_page(format);
  if (!pdf) return fail(pdf.error());
  // The bytes are copied, so the answer does not depend on pdf, which ends with this function.
  return RawBytes{{pdf->begin(), pdf->end()}};
}

}  // namespace varnoket::host
