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
// The temporary file's name is short and fixed in form ("." + kWritePrefix +
// six characters), so any name that can be read can also be written.
Result<void> write_file_atomically(const std::filesystem::path& path, std::string_view content);

inline constexpr std::string_view kWritePrefix = "varnoket-write-";

// Removes the temporary files that writes into dir left when the process
// was killed half way; for a start, before anything writes there.
void remove_abandoned_writes(const std::filesystem::path& dir);

// Creates the folder (and its parents) when missing and makes it owner-only.
Result<void> make_private_dir(const std::filesystem::path& dir);

}  // namespace varnoket::shell
