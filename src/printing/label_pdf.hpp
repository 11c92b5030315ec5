#pragma once
// The label pipeline: every page of a label PDF is brought to the label's
// size, turned, scaled by the fit mode, centred and shifted by the calibration
// offsets. A PDF that already has the label's size and needs no turn passes
// through byte for byte.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.hpp"
#include "printing/label_format.hpp"

class QPDF;
class QPDFObjectHandle;

namespace varnoket::printing {

// Points per millimetre (72 / 25.4).
inline constexpr double kPointsPerMm = 2.834645669291339;

inline constexpr const char* kBadLabelSize = "Размер этикетки задан неверно";

// A label size is usable when it is positive and finite in points.
bool label_size_is_valid(double width_mm, double height_mm);

// llx, lly, urx, ury as the PDF stores them; corners are not reordered.
using PageBox = std::array<double, 4>;

Result<std::string> prepare_label_pdf(std::string_view pdf, const std::optional<LabelFormat>& format);
Result<std::string> fit_label_pdf(std::string_view pdf, int angle, FitMode mode, double width_mm, double height_mm);
Result<std::string> shift_label_pdf(std::string_view pdf, double dx_mm, double dy_mm);

// Page attributes as a reader sees them, inherited through the page tree.
std::optional<PageBox> effective_page_box(QPDFObjectHandle page);
std::optional<PageBox> inherited_page_attribute(QPDFObjectHandle page, const std::string& key);
long long inherited_page_rotation(QPDFObjectHandle page);

}  // namespace varnoket::printing
