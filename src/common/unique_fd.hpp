#pragma once
// An owned file descriptor, closed when it goes out of scope.

#include <optional>
#include <string>
#include <utility>

namespace varnoket {

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  void reset() { close(); }
  // Closes now, for a writer that must know the close went well; gives
  // close()'s result.
  int close();

 private:
  int fd_ = -1;
};

// Everything up to end of file; none on a read error.
std::optional<std::string> read_all(int fd);

}  // namespace varnoket
