/*
 * Runs the printer commands by calling the printing functions and turning their results into
 * Answers. A failed result becomes a failure with the same error. On success a print job answers
 * null, while the page size commands share one JSON form.
 */
#include "host/printing_commands.hpp"

#include "printing/page_sizes.hpp"
#include "printing/print_jobs.hpp"
#include "printing/readiness.hpp"

namespace varnoket::host {
namespace {

// A finished print has no value to hand back, so null stands for success.
Answer done_or_failure(const Result<void>& r) {
  if (!r) return fail(r.error());
  return nlohmann::ordered_json(nullptr);
}

Answer page_size_answer(const Result<printing::PageSizeInfo>& r) {
  if (!r) return fail(r.error());
  return nlohmann::ordered_json(printing::to_json(*r));
}

}  // namespace

Answer cmd_get_printers() {
  auto printers = printing::get_printers();
  if (!printers) return fail(printers.error());
  // Created as an array from the start, so that no printers gives [] and not null.
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const auto& p : *printers) list.push_back(nlohmann::ordered_json(printing::to_json(p)));
  return list;
}

Answer cmd_check_print_engine(const OptText& printer) {
  // There is no failure branch: the readiness result itself is the answer, whatever state it
  // describes.
  return nlohmann::ordered_json(printing::print_readiness(printer));
}

Answer cmd_print_file(const std::string& path, const OptText& printer, const OptFormat& format, std::uint32_t copies) {
  return done_or_failure(printing::print_label_file(path, printer, format, copies));
}

Answer cmd_print_bytes(const std::vector<std::uint8_t>& data, const OptText& printer, const OptFormat& format,
                       std::uint32_t copies) {
  return done_or_failure(printing::print_label_bytes(data, printer, format, copies));
}

Answer cmd_get_page_size(const std::string& printer) { return page_size_answer(printing::get_page_size(printer)); }

// Answers with the page size information the printing code returns, in the same form as
// cmd_get_page_size.
Answer cmd_set_page_size(const std::string& printer, double width_mm, double height_mm) {
  return page_size_answer(printing::set_page_size(printer, width_mm, height_mm));
}

}  // namespace varnoket::host
