/*
 * Turns a JSON label format into a LabelFormat and derives the rotation and fit mode from its
 * optional fields. Decoding stops at the first field of the wrong kind and returns that error, so
 * a caller gets a whole format or none. Sizes and offsets are checked here for type only, not for
 * range.
 */
#include "printing/label_format.hpp"

#include <limits>
#include <nlohmann/json.hpp>

#include "common/json_mismatch.hpp"

namespace varnoket::printing {
namespace {

using nlohmann::json;

// Treats an explicit null like an absent key, so an optional field keeps its default in both
// cases.
const json* field(const json& obj, const char* key) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return nullptr;
  return &*it;
}

Result<double> read_f64(const json& v) {
  if (!v.is_number()) return fail(json_mismatch(v, "f64"));
  return v.get<double>();
}

// The JSON library stores signed and unsigned integers apart, so the unsigned branch needs its own
// upper bound: 9223372036854775808 is refused instead of wrapping to a negative number. A float
// such as 90.0 is a mismatch.
Result<std::int64_t> read_i64(const json& v) {
  if (v.is_number_integer() && !v.is_number_unsigned()) return v.get<std::int64_t>();
  if (v.is_number_unsigned()) {
    auto u = v.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      return fail(json_out_of_range(v, "i64"));
    return static_cast<std::int64_t>(u);
  }
  return fail(json_mismatch(v, "i64"));
}

Result<std::string> read_text(const json& v) {
  if (!v.is_string()) return fail(json_mismatch(v, "a string"));
  return v.get<std::string>();
}

}  // namespace

Result<LabelFormat> decode_label_format(const json& value) {
  if (!value.is_object()) return fail(json_mismatch(value, "struct LabelFormat"));
  LabelFormat f;
  // Looked up without field(), so a null width reaches read_f64 and fails as a mismatch, not as a
  // missing field.
  for (const char* key : {"widthMm", "heightMm"}) {
    auto it = value.find(key);
    if (it == value.end()) return fail(std::string("missing field `") + key + "`");
    auto n = read_f64(*it);
    if (!n) return fail(n.error());
    (key[0] == 'w' ? f.width_mm : f.height_mm) = *n;
  }
  if (const json* v = field(value, "rotation")) {
    auto r = read_i64(*v);
    if (!r) return fail(r.error());
    f.rotation = *r;
  }
  if (const json* v = field(value, "orientation")) {
    auto t = read_text(*v);
    if (!t) return fail(t.error());
    f.orientation = *t;
  }
  if (const json* v = field(value, "fitMode")) {
    auto t = read_text(*v);
    if (!t) return fail(t.error());
    f.fit_mode = *t;
  }
  if (const json* v = field(value, "offsetXMm")) {
    auto n = read_f64(*v);
    if (!n) return fail(n.error());
    f.offset_x_mm = *n;
  }
  if (const json* v = field(value, "offsetYMm")) {
    auto n = read_f64(*v);
    if (!n) return fail(n.error());
    f.offset_y_mm = *n;
  }
  return f;
}

}  // namespace varnoket::printing

namespace varnoket::printing {

int label_rotation(const LabelFormat& format) {
  if (format.rotation) {
    // The remainder keeps the sign: -90 stays -90 and becomes 270, while 450 becomes 90. An angle
    // such as 45 gives 0.
    std::int64_t r = *format.rotation % 360;
    if (r < 0) r += 360;
    return (r == 90 || r == 180 || r == 270) ? static_cast<int>(r) : 0;
  }
  return format.orientation == std::optional<std::string>("landscape") ? 90 : 0;
}

FitMode parse_fit_mode(const std::optional<std::string>& fit_mode) {
  if (fit_mode == "actual") return FitMode::Actual;
  if (fit_mode == "fill") return FitMode::Fill;
  return FitMode::Fit;
}

}  // namespace varnoket::printing
