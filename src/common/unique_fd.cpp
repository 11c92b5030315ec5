/*
 * Closes an owned descriptor at most once and reads a descriptor to its end, retrying interrupted
 * reads.
 */
#include "common/unique_fd.hpp"

#include <unistd.h>

#include <array>
#include <cerrno>

namespace varnoket {

int UniqueFd::close() {
  if (fd_ < 0) return 0;
  // The member is cleared first, so a later reset() or destructor does nothing.
  return ::close(std::exchange(fd_, -1));
}

std::optional<std::string> read_all(int fd) {
  std::string out;
  std::array<char, 65536> buf{};
  while (true) {
    const ssize_t n = ::read(fd, buf.data(), buf.size());
    if (n == 0) return out;
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    out.append(buf.data(), static_cast<std::size_t>(n));
  }
}

}  // namespace varnoket
