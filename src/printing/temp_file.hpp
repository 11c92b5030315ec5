#pragma once
// Temporary files of the print commands: in TMPDIR (else /tmp), created
// exclusively with owner-only permissions so another local user can neither
// read a label nor slip a link in place of the file, and removed on scope exit.

#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace varnoket::printing {

std::filesystem::path temp_folder();

// Writes the bytes to a new file at `path`. A leftover file of ours with that
// name is replaced; anything that still stands in the way is a failure (the
// system's error text).
Result<void> write_private_file(const std::filesystem::path& path, std::string_view bytes);

// Removes the file when it goes out of scope; a failed removal is ignored.
class RemovedOnExit {
 public:
  explicit RemovedOnExit(std::filesystem::path path) : path_(std::move(path)) {}
  RemovedOnExit(const RemovedOnExit&) = delete;
  RemovedOnExit& operator=(const RemovedOnExit&) = delete;
  ~RemovedOnExit();

 private:
  std::filesystem::path path_;
};

}  // namespace varnoket::printing
