#pragma once
// Temporary files of the program (labels, test pages, the signing tools'
// output). Each job gets a folder of its own in the temporary folder, made
// with an unpredictable name and owner-only permissions, so another local
// user can neither read what is in it, nor slip a link in place of a file,
// nor block a name by creating it first. The folder goes with everything in
// it when the job is done.

#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace varnoket {

// TMPDIR, else /tmp.
std::filesystem::path temp_folder();

class PrivateTempDir {
 public:
  // A new folder "{prefix}XXXXXX" in `parent`. Failure: the system's text.
  static Result<PrivateTempDir> create(const std::filesystem::path& parent, std::string_view prefix);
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

}  // namespace varnoket
