#pragma once
// Numbers written into PDF content and CUPS options. The host runs under the
// desktop's locale (GTK sets it), so nothing here may go through printf or
// streams: a Russian locale would write "," for ".". Rounding follows the
// binary value, and a value exactly halfway goes to the even neighbour.

#include <optional>
#include <string>
#include <string_view>

namespace varnoket::printing {

// Fixed notation with the given number of decimals: 58.5 with 0 is "58".
std::string fixed_text(double value, int decimals);

// The shortest fixed notation that reads back as the same 32-bit float.
std::string float_text(float value);

// The shortest fixed notation that reads back as the same double.
std::string double_text(double value);

// A decimal number as PDF and C write it ("+1.5", ".5", "-3", "1e3", "inf",
// "nan"), independent of the locale. None when the whole text is not a number.
std::optional<double> read_decimal(std::string_view text);

}  // namespace varnoket::printing
