/*
 * Turns the printing records into JSON objects whose keys follow the order of assignment, with the
 * page-size record nesting the media-tracking one through its own overload.
 */
#include "printing/printing_records.hpp"

#include <cmath>

namespace varnoket::printing {
namespace {

// NaN and infinity have no JSON number form, so they become null just like an absent size.
nlohmann::ordered_json size_value(const std::optional<double>& mm) {
  if (!mm || !std::isfinite(*mm)) return nullptr;
  return *mm;
}

}  // namespace

nlohmann::ordered_json to_json(const Printer& p) {
  nlohmann::ordered_json j;
  j["name"] = p.name;
  j["displayName"] = p.display_name;
  j["isDefault"] = p.is_default;
  j["isOnline"] = p.is_online;
  j["isAccepting"] = p.is_accepting;
  return j;
}

nlohmann::ordered_json to_json(const MediaTracking& m) {
  nlohmann::ordered_json j;
  j["option"] = m.option;
  j["current"] = m.current;
  j["gapChoice"] = m.gap_choice;
  return j;
}

nlohmann::ordered_json to_json(const PageSizeInfo& info) {
  nlohmann::ordered_json j;
  j["current"] = info.current;
  j["widthMm"] = size_value(info.width_mm);
  j["heightMm"] = size_value(info.height_mm);
  j["supportsCustom"] = info.supports_custom;
  // Both arms of the conditional need one type, hence the wrapped null.
  j["media"] = info.media ? to_json(*info.media) : nlohmann::ordered_json(nullptr);
  return j;
}

}  // namespace varnoket::printing
