#pragma once
// Printing a label PDF through the label pipeline and `lp`, and the queue list.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/result.hpp"
#include "printing/label_format.hpp"
#include "printing/printing_records.hpp"
#include "printing/process_runner.hpp"

namespace varnoket::printing {

// Fits the file at `path` to the label (when a format is given) and hands it to
// `lp` with the media size, fit option and copies. The file itself is left as is.
Result<void> print_pdf_file(const std::string& path, const std::optional<std::string>& printer,
                            const std::optional<LabelFormat>& format, std::uint32_t copies,
                            const ProcessRunner& run = system_runner());

// A label file the page names: it must be an existing regular file.
Result<void> print_label_file(const std::string& path, const std::optional<std::string>& printer,
                              const std::optional<LabelFormat>& format, std::uint32_t copies,
                              const ProcessRunner& run = system_runner());

// Label bytes the page downloaded: checked to be a PDF, kept in a private
// temporary file while printing and removed afterwards.
Result<void> print_label_bytes(const std::vector<std::uint8_t>& data, const std::optional<std::string>& printer,
                               const std::optional<LabelFormat>& format, std::uint32_t copies,
                               const ProcessRunner& run = system_runner());

// The print queues CUPS knows, with the default and disabled ones marked.
Result<std::vector<Printer>> get_printers(const ProcessRunner& run = system_runner());

// What a print without a chosen printer gets when the system has no default one.
inline constexpr std::string_view kNoPrinterText =
    "Принтер не выбран, а принтера по умолчанию в системе нет — печатать некуда. Выберите принтер в настройках, "
    "в разделе «🖨 Печать этикеток».";

// False only when CUPS says plainly that there is no default destination.
bool has_default_destination(const ProcessRunner& run = system_runner());

}  // namespace varnoket::printing
