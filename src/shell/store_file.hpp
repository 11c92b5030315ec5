#pragma once
// Key-value store files of the page: where they may live and how they look
// on disk (one JSON object, keys in the order they were first set).

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace varnoket::shell {

using StoreData = nlohmann::ordered_json;

// A store is named by a plain file name inside the data folder: the page
// can neither climb out of it nor reach a sub-folder.
Result<void> check_store_name(std::string_view name);

// An empty file counts as an empty store; anything but a JSON object, or one
// nested deeper than kMaxJsonDepth, fails.
Result<StoreData> parse_store(std::string_view text);
std::string serialize_store(const StoreData& data);

// A store file that cannot be read is renamed, not deleted, so that the
// store can start afresh while what the file held stays at hand: beside it,
// as "<name>.unreadable-YYYYMMDD-HHMMSS" (UTC; "-2", "-3"... when taken).
// Gives the new path.
Result<std::filesystem::path> set_aside_unreadable(const std::filesystem::path& path,
                                                   std::chrono::system_clock::time_point now);

}  // namespace varnoket::shell
