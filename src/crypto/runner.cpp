#include "crypto/runner.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/private_temp_dir.hpp"
#include "common/process.hpp"
#include "common/unique_fd.hpp"
#include "crypto/tool_output.hpp"

namespace varnoket::crypto {
namespace {

std::string errno_text(int err) { return std::strerror(err); }

ProcessCommand process_command(const ToolCommand& command) {
  return ProcessCommand{command.program, command.args, command.cwd, {}};
}

// Creates or truncates an output file the tool writes. A symbolic link is not
// followed, and a file that belongs to someone else or is no regular file is
// left alone: in a shared temporary folder another user could otherwise plant
// or read it. Opening never waits, so a planted FIFO cannot hold the window.
Result<UniqueFd> open_output_file(const std::filesystem::path& path) {
  const std::string prefix = "Не удалось создать временный файл: ";
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
  if (!fd) return fail(prefix + errno_text(errno));
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return fail(prefix + errno_text(errno));
  if (!S_ISREG(st.st_mode)) return fail(prefix + path.string() + " — не обычный файл");
  if (st.st_uid != ::geteuid()) return fail(prefix + "файл " + path.string() + " принадлежит другому пользователю");
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return fail(prefix + errno_text(errno));
  if (::fchmod(fd.get(), 0600) != 0 || ::ftruncate(fd.get(), 0) != 0) return fail(prefix + errno_text(errno));
  return fd;
}

std::string time_limit_text(std::chrono::milliseconds limit) {
  return "КриптоПро не ответил за " + std::to_string(std::chrono::duration_cast<std::chrono::seconds>(limit).count()) +
         " секунд. Обычно это пароль на контейнере или недоступный носитель с ключом.";
}

}  // namespace

Result<ToolOutput> run_crypto_tool(const ToolCommand& command, const std::filesystem::path& work_dir,
                                   std::chrono::milliseconds time_limit) {
  const auto out_path = work_dir / "cryptcp.out";
  const auto err_path = work_dir / "cryptcp.err";
  auto out = open_output_file(out_path);
  if (!out) return Failure{out.error()};
  auto err = open_output_file(err_path);
  if (!err) return Failure{err.error()};

  auto pid = spawn_process(process_command(command), out->get(), err->get());
  if (!pid) return fail("Не удалось запустить cryptcp: " + pid.error());
  const auto ended = wait_for_child(*pid, std::chrono::steady_clock::now() + time_limit);
  if (ended && *ended) return ToolOutput{read_tool_output_file(out_path), read_tool_output_file(err_path)};
  // Past the limit, or no longer to be watched: a tool left running could
  // wait on its password prompt for ever.
  kill_child_group(*pid);
  if (!ended) return fail("Не удалось дождаться cryptcp: " + ended.error());
  return fail(time_limit_text(time_limit));
}

Result<ToolOutput> run_crypto_tool_privately(const ToolCommand& command, const std::filesystem::path& parent,
                                             std::chrono::milliseconds time_limit) {
  auto dir = PrivateTempDir::create(parent, "varnoket-tool-");
  if (!dir) return fail("Не удалось создать временный файл: " + dir.error());
  return run_crypto_tool(command, dir->path(), time_limit);
}

Result<CapturedRun> run_to_end(const ToolCommand& command) { return run_captured(process_command(command)); }

}  // namespace varnoket::crypto
