#pragma once
// The records the printing commands answer with, and their JSON shapes
// (keys in a fixed order, every key written, null where nothing is known).

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace varnoket::printing {

struct Printer {
  std::string name;
  std::string display_name;
  bool is_default = false;
  bool is_online = true;
  // False when `lpstat -a` says the queue is not accepting requests.
  bool is_accepting = true;
};

struct MediaTracking {
  std::string option;
  std::string current;
  std::string gap_choice;
};

struct PageSizeInfo {
  std::string current;
  std::optional<double> width_mm;
  std::optional<double> height_mm;
  bool supports_custom = false;
  std::optional<MediaTracking> media;
};

// ordered_json keeps the keys in the order the page documents them.
nlohmann::ordered_json to_json(const Printer& p);
nlohmann::ordered_json to_json(const MediaTracking& m);
nlohmann::ordered_json to_json(const PageSizeInfo& info);

}  // namespace varnoket::printing
