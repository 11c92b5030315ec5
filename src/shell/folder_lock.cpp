#include "shell/folder_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "shell/atomic_file.hpp"

namespace varnoket::shell {

Result<std::optional<FolderLock>> FolderLock::take(const std::filesystem::path& dir) {
  if (auto made = make_private_dir(dir); !made) return fail(made.error());
  const auto file = dir / kFolderLockFile;
  // Close-on-exec: a child process (a web process, a print tool) that
  // outlives the program must not keep holding the lock.
  UniqueFd fd(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR));
  if (!fd) return fail("cannot open the lock file " + file.string() + ": " + std::strerror(errno));
  while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return std::optional<FolderLock>();
    if (errno != EINTR) return fail("cannot lock the file " + file.string() + ": " + std::strerror(errno));
  }
  return std::optional<FolderLock>(FolderLock(std::move(fd)));
}

}  // namespace varnoket::shell
