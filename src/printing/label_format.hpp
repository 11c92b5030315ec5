#pragma once
// The label format the page sends with print and test-page requests.

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "common/result.hpp"

namespace varnoket::printing {

enum class FitMode { Fit, Actual, Fill };

struct LabelFormat {
  double width_mm = 0;
  double height_mm = 0;
  std::optional<std::int64_t> rotation;
  std::optional<std::string> orientation;
  std::optional<std::string> fit_mode;
  double offset_x_mm = 0;
  double offset_y_mm = 0;
};

// Reads the JSON object under "format"; a failure is the reason that the
// command bridge puts into its refusal frame.
Result<LabelFormat> decode_label_format(const nlohmann::json& value);

// The label's turn: 0, 90, 180 or 270 degrees. A given rotation wins over the
// orientation, even when it comes to 0.
int label_rotation(const LabelFormat& format);

// "actual" and "fill" exactly; anything else (or nothing) fits.
FitMode parse_fit_mode(const std::optional<std::string>& fit_mode);

}  // namespace varnoket::printing
