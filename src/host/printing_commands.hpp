#pragma once
// Bodies of the printing commands, called by the command table with
// arguments that are already decoded (copies after the copies rule).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/answer.hpp"
#include "printing/label_format.hpp"

namespace varnoket::host {

using OptFormat = std::optional<printing::LabelFormat>;
using OptText = std::optional<std::string>;

Answer cmd_get_printers();
// Whether the printer (none: the default one) takes and prints jobs, in words.
Answer cmd_check_print_engine(const OptText& printer);
Answer cmd_print_file(const std::string& path, const OptText& printer, const OptFormat& format, std::uint32_t copies);
Answer cmd_print_bytes(const std::vector<std::uint8_t>& data, const OptText& printer, const OptFormat& format,
                       std::uint32_t copies);
Answer cmd_print_test_page(const OptText& printer, const OptFormat& format);
Answer cmd_render_test_page(const OptFormat& format);
Answer cmd_get_page_size(const std::string& printer);
Answer cmd_set_page_size(const std::string& printer, double width_mm, double height_mm);

}  // namespace varnoket::host
