#pragma once
// The application's own folders: the XDG data and cache folders joined with
// the application identifier.

#include <filesystem>
#include <string_view>

namespace varnoket::shell {

std::filesystem::path app_data_dir(std::string_view identifier);
std::filesystem::path app_cache_dir(std::string_view identifier);

}  // namespace varnoket::shell
