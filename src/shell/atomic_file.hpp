#pragma once
// Files that hold the user's data are replaced as a whole: a reader (or the
// next start after a crash) sees either the old content or the new one,
// never a torn or empty file.

#include <filesystem>
#include <string_view>

#include "common/result.hpp"

namespace varnoket::shell {

// Writes content to a temporary file beside path, flushes it to disk and
// renames it over path. The file is readable and writable by its owner only.
Result<void> write_file_atomically(const std::filesystem::path& path, std::string_view content);

// Creates the folder (and its parents) when missing and makes it owner-only.
Result<void> make_private_dir(const std::filesystem::path& dir);

}  // namespace varnoket::shell
