#pragma once
// A queue's page size and media tracking, read and written through lpoptions.

#include <optional>
#include <string>
#include <string_view>

#include "common/result.hpp"
#include "printing/printing_records.hpp"
#include "printing/process_runner.hpp"

namespace varnoket::printing {

// Reads the PageSize line and the media-tracking line of `lpoptions -l` output.
Result<PageSizeInfo> parse_page_size_options(std::string_view options);

// The PageSize value of `lpoptions -p Q` output (the queue's own options).
std::optional<std::string> page_size_option(std::string_view options);

// The page size of the queue; a custom size with the numbers the queue holds.
Result<PageSizeInfo> query_page_size(const std::string& printer, const ProcessRunner& run = system_runner());

Result<void> lpoptions_set(const std::string& printer, const std::string& option, std::string_view failure_prefix,
                           const ProcessRunner& run = system_runner());

Result<PageSizeInfo> get_page_size(const std::string& printer, const ProcessRunner& run = system_runner());

// Sets a custom size in millimetres and switches media tracking to gap sensing.
Result<PageSizeInfo> set_page_size(const std::string& printer, double width_mm, double height_mm,
                                   const ProcessRunner& run = system_runner());

}  // namespace varnoket::printing
