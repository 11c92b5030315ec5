#pragma once
// Temporary files of the print commands. Each job gets a folder of its own
// in TMPDIR (else /tmp), made with an unpredictable name and owner-only
// permissions, so another local user can neither read a label, nor slip a
// link in place of a file, nor block a name by creating it first. The folder
// goes with everything in it when the job is done.

#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace varnoket::printing {

std::filesystem::path temp_folder();

class PrivateTempDir {
 public:
  // Failure: the system's error text.
  static Result<PrivateTempDir> create();
  PrivateTempDir(PrivateTempDir&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }
  PrivateTempDir& operator=(PrivateTempDir&&) = delete;
  PrivateTempDir(const PrivateTempDir&) = delete;
  PrivateTempDir& operator=(const PrivateTempDir&) = delete;
  ~PrivateTempDir();

  const std::filesystem::path& path() const { return path_; }

 private:
  explicit PrivateTempDir(std::filesystem::path path) : path_(std::move(path)) {}
  std::filesystem::path path_;
};

// Writes the bytes to a new file at `path`; failure: the system's error text.
Result<void> write_private_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace varnoket::printing
