#pragma once
// The calibration test page: previewed as PDF bytes and printed through the
// same road as every label.

#include <optional>
#include <string>

#include "common/result.hpp"
#include "printing/label_format.hpp"
#include "printing/process_runner.hpp"

namespace varnoket::printing {

// The format the page is drawn for: the one given, or 58 x 40 mm, printed
// 1:1 because the page is drawn at the label's size.
LabelFormat test_page_format(const std::optional<LabelFormat>& format);

// The format it is printed with: the page is already drawn turned, so no
// further turn; size, fit mode and offsets stay.
LabelFormat test_page_print_format(const LabelFormat& format);

// The page after the label pipeline, or the page as drawn when the pipeline
// refuses it. A size that cannot be drawn (not finite in points) is refused.
Result<std::string> render_test_page(const std::optional<LabelFormat>& format);

Result<void> print_test_page(const std::optional<std::string>& printer, const std::optional<LabelFormat>& format,
                             const ProcessRunner& run = system_runner());

}  // namespace varnoket::printing
