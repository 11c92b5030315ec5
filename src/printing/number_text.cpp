#include "printing/number_text.hpp"

#include <array>
#include <charconv>
#include <limits>
#include <system_error>

namespace varnoket::printing {

std::string fixed_text(double value, int decimals) {
  std::array<char, 400> buf{};
  auto res = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed, decimals);
  if (res.ec != std::errc()) return "0";
  return std::string(buf.data(), res.ptr);
}

std::string float_text(float value) {
  std::array<char, 64> buf{};
  auto res = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed);
  if (res.ec != std::errc()) return "0";
  return std::string(buf.data(), res.ptr);
}

std::string double_text(double value) {
  std::array<char, 400> buf{};
  auto res = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed);
  if (res.ec != std::errc()) return "0";
  return std::string(buf.data(), res.ptr);
}

std::optional<double> read_decimal(std::string_view text) {
  // from_chars takes neither a leading "+" nor a "." with no digit before it
  // the way strtod does; handle the sign here and let it read the rest.
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) return std::nullopt;
  }
  if (text.empty()) return std::nullopt;
  double value = 0;
  auto res = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  if (res.ec == std::errc::result_out_of_range && res.ptr == text.data() + text.size()) {
    // Too large becomes infinity and too small zero, as strtod reads them.
    bool tiny = text.find("e-") != std::string_view::npos || text.find("E-") != std::string_view::npos;
    value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    return negative ? -value : value;
  }
  if (res.ec != std::errc() || res.ptr != text.data() + text.size()) return std::nullopt;
  return negative ? -value : value;
}

}  // namespace varnoket::printing
