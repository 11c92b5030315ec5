#include "shell/folder_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace varnoket::shell {
namespace {

std::string reason_of(int error) {
  switch (error) {
    case EROFS:
      return "диск или папка открыты только для чтения";
    case EACCES:
    case EPERM:
      return "нет прав на запись";
    case ENOSPC:
      return "на диске нет места";
    case EDQUOT:
      return "исчерпана квота диска";
    case EEXIST:
    case ENOTDIR:
      return "на ее месте лежит файл";
    default:
      return std::string("ошибка системы: ") + std::strerror(error);
  }
}

}  // namespace

std::string data_folder_failure(const std::filesystem::path& dir, int error) {
  return "Папка данных программы недоступна: " + dir.string() + " — " + reason_of(error) +
         ". В ней хранятся настройки и несохраненная работа, без нее программа не запускается. Верните доступ к "
         "папке и запустите программу снова.";
}

Result<std::optional<FolderLock>> FolderLock::take(const std::filesystem::path& dir) {
  // The first thing the program writes: the one failure a worker sees at
  // start when the folder cannot be written, so it is said in their words.
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return fail(data_folder_failure(dir, ec.value()));
  if (::chmod(dir.c_str(), S_IRWXU) != 0) return fail(data_folder_failure(dir, errno));
  const auto file = dir / kFolderLockFile;
  // Close-on-exec: a child process (a web process, a print tool) that
  // outlives the program must not keep holding the lock.
  UniqueFd fd(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR));
  if (!fd) return fail(data_folder_failure(dir, errno));
  while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return std::optional<FolderLock>();
    if (errno != EINTR) return fail(data_folder_failure(dir, errno));
  }
  return std::optional<FolderLock>(FolderLock(std::move(fd)));
}

}  // namespace varnoket::shell
