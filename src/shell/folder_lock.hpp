#pragma once
// One running program per data folder, with or without a session bus: an
// advisory lock (flock) on a file in the folder, held by an open descriptor
// for the life of the process. The kernel lets go of it when the process
// ends, however it ends, so a crash never leaves a stale lock.

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "common/result.hpp"
#include "common/unique_fd.hpp"

namespace varnoket::shell {

inline constexpr const char* kFolderLockFile = ".varnoket.lock";

// Why the data folder cannot be used, in Russian, naming the folder: the
// start-up dialog shows it as it is.
std::string data_folder_failure(const std::filesystem::path& dir, int error);

class FolderLock {
 public:
  // Creates the folder when missing. Gives the held lock, nothing when
  // another process holds it, or a failure when the lock file cannot be
  // opened.
  static Result<std::optional<FolderLock>> take(const std::filesystem::path& dir);

  FolderLock(FolderLock&&) noexcept = default;
  FolderLock& operator=(FolderLock&&) noexcept = default;

 private:
  explicit FolderLock(UniqueFd fd) : fd_(std::move(fd)) {}
  UniqueFd fd_;
};

}  // namespace varnoket::shell
