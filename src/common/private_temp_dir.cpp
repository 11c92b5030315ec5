/*
 * Makes uniquely named folders under a given parent, removes them with their contents on
 * destruction, and writes new owner-only files in full or reports the system's error.
 */
#include "common/private_temp_dir.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace varnoket {

std::filesystem::path temp_folder() {
  const char* dir = std::getenv("TMPDIR");
  if (dir != nullptr && *dir != '\0') return dir;
  return "/tmp";
}

Result<PrivateTempDir> PrivateTempDir::create(const std::filesystem::path& parent, std::string_view prefix) {
  std::string pattern = (parent / (std::string(prefix) + "XXXXXX")).string();
  // mkdtemp replaces the X's in place, so afterwards pattern holds the real folder name.
  if (::mkdtemp(pattern.data()) == nullptr) return fail(std::strerror(errno));
  return PrivateTempDir(pattern);
}

PrivateTempDir::~PrivateTempDir() {
  // A moved-from object has an empty path and must not remove the folder its successor owns.
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

Result<void> write_private_file(const std::filesystem::path& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return fail(std::strerror(errno));
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Kept before close(), which may overwrite errno.
      std::string text = std::strerror(errno);
      ::close(fd);
      return fail(text);
    }
    done += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) return fail(std::strerror(errno));
  return {};
}

}  // namespace varnoket
