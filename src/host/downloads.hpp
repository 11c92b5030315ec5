#pragma once
// Saving files the page holds into the user's downloads folder.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"

namespace varnoket::host {

// The DOWNLOAD entry of the desktop's user-dirs.dirs, read on every call;
// nothing when the desktop names none.
std::optional<std::filesystem::path> find_downloads_folder();

// Every character that is not a letter or digit of any script, " ", "-", "."
// or "_" becomes "_".
std::string sanitize_file_name(std::string_view name);

// Writes the bytes under the cleaned name, or the first free "name (N).ext",
// and answers the full path. Never writes through a link or over a file.
Result<std::string> save_download(const std::optional<std::filesystem::path>& folder, std::string_view name,
                                  const std::vector<std::uint8_t>& data);

// True only for an existing regular file inside the downloads folder.
Result<bool> file_exists(const std::optional<std::filesystem::path>& folder, std::string_view path);

}  // namespace varnoket::host
