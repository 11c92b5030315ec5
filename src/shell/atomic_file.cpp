/*
 * Replaces files through a temporary neighbour and looks after the folders they live in. A write
 * goes in a fixed order: create, write, set mode, flush, close, rename, flush the folder. A
 * failure up to the rename removes the temporary file and leaves the old one untouched;
 * remove_abandoned_writes clears what a killed process could not.
 */
#include "shell/atomic_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include "common/unique_fd.hpp"

namespace varnoket::shell {
namespace {

Failure errno_failure(const std::string& what, const std::filesystem::path& path) {
  return fail(what + " " + path.string() + ": " + std::strerror(errno));
}

bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // write may take only part of the data; the loop goes on with the rest.
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

Result<void> write_file_atomically(const std::filesystem::path& path, std::string_view content) {
  // A bare file name has no parent, so "." is used. The temporary file must share the target's
  // folder because rename cannot cross file systems.
  const auto dir = path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
  std::string tmpl = (dir / ("." + std::string(kWritePrefix) + "XXXXXX")).string();
  // mkstemp creates the file with mode 0600, so the content is never
  // readable by others, not even for a moment.
  UniqueFd fd(::mkstemp(tmpl.data()));
  if (fd.get() < 0) return errno_failure("cannot create a temporary file for", path);
  const std::filesystem::path tmp = tmpl;
  auto discard = [&](const char* what) {
    // The message is built first, since close and unlink may overwrite errno.
    Failure f = errno_failure(what, tmp);
    fd.close();
    ::unlink(tmp.c_str());
    return f;
  };
  if (!write_all(fd.get(), content)) return discard("cannot write");
  if (::fchmod(fd.get(), S_IRUSR | S_IWUSR) != 0) return discard("cannot set the permissions of");
  // Flushed before the rename; otherwise a crash could leave the new name on a file whose content
  // never reached the disk.
  if (::fsync(fd.get()) != 0) return discard("cannot flush");
  if (fd.close() != 0) return discard("cannot close");
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    Failure f = errno_failure("cannot replace", path);
    ::unlink(tmp.c_str());
    return f;
  }
  // The rename itself reaches the disk only with the folder.
  UniqueFd dir_fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // The new content is already in place, so a failure here is not reported.
  if (dir_fd.get() >= 0) ::fsync(dir_fd.get());
  return {};
}

void remove_abandoned_writes(const std::filesystem::path& dir) {
  const std::string prefix = "." + std::string(kWritePrefix);
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // Only the exact length matches: the prefix plus mkstemp's six characters.
    if (name.size() != prefix.size() + 6 || !name.starts_with(prefix)) continue;
    // symlink_status does not follow links, so a link with such a name is left alone.
    if (std::filesystem::is_regular_file(it->symlink_status(ec))) ::unlink(it->path().c_str());
  }
}

Result<void> make_private_dir(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return fail("cannot create the folder " + dir.string() + ": " + ec.message());
  // Applies to an existing folder too, but not to parents just created.
  if (::chmod(dir.c_str(), S_IRWXU) != 0) return errno_failure("cannot set the permissions of", dir);
  return {};
}

}  // namespace varnoket::shell
