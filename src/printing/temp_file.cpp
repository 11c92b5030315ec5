#include "printing/temp_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace varnoket::printing {

std::filesystem::path temp_folder() {
  const char* dir = std::getenv("TMPDIR");
  if (dir != nullptr && *dir != '\0') return dir;
  return "/tmp";
}

Result<void> write_private_file(const std::filesystem::path& path, std::string_view bytes) {
  const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  int fd = ::open(path.c_str(), flags, 0600);
  if (fd < 0 && errno == EEXIST) {
    // The names carry only the process id, so a file left by an earlier
    // process may be in the way; it is removed only where we may remove it.
    ::unlink(path.c_str());
    fd = ::open(path.c_str(), flags, 0600);
  }
  if (fd < 0) return fail(std::strerror(errno));
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      std::string text = std::strerror(errno);
      ::close(fd);
      ::unlink(path.c_str());
      return fail(text);
    }
    done += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) {
    std::string text = std::strerror(errno);
    ::unlink(path.c_str());
    return fail(text);
  }
  return {};
}

RemovedOnExit::~RemovedOnExit() {
  std::error_code ignored;
  std::filesystem::remove(path_, ignored);
}

}  // namespace varnoket::printing
