#pragma once
// What a native command gives back to the page: a JSON value, a failure text
// (rejected as a JSON string) or raw bytes.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/result.hpp"

namespace varnoket::host {

struct RawBytes {
  std::vector<std::uint8_t> data;
};

// Records go to the page with their keys in the order they were written.
using Answer = std::variant<nlohmann::ordered_json, Failure, RawBytes>;

}  // namespace varnoket::host
