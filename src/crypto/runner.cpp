#include "crypto/runner.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <thread>

#include "crypto/fd.hpp"
#include "crypto/tool_output.hpp"

extern char** environ;

namespace varnoket::crypto {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kPollInterval{50};

std::string errno_text(int err) { return std::strerror(err); }

class SpawnActions {
 public:
  SpawnActions() { ::posix_spawn_file_actions_init(&a_); }
  ~SpawnActions() { ::posix_spawn_file_actions_destroy(&a_); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  posix_spawn_file_actions_t* get() { return &a_; }

 private:
  posix_spawn_file_actions_t a_{};
};

class SpawnAttr {
 public:
  SpawnAttr() { ::posix_spawnattr_init(&a_); }
  ~SpawnAttr() { ::posix_spawnattr_destroy(&a_); }
  SpawnAttr(const SpawnAttr&) = delete;
  SpawnAttr& operator=(const SpawnAttr&) = delete;
  posix_spawnattr_t* get() { return &a_; }

 private:
  posix_spawnattr_t a_{};
};

// Starts the program with the given descriptors as its standard streams and
// nothing else open: descriptors the web engine left inheritable are none of
// the tool's business. In its own process group, so that a kill also reaches
// what it started.
Result<pid_t> spawn(const ToolCommand& command, int out_fd, int err_fd, bool own_group) {
  SpawnActions actions;
  ::posix_spawn_file_actions_addopen(actions.get(), 0, "/dev/null", O_RDONLY, 0);
  ::posix_spawn_file_actions_adddup2(actions.get(), out_fd, 1);
  ::posix_spawn_file_actions_adddup2(actions.get(), err_fd, 2);
  ::posix_spawn_file_actions_addclosefrom_np(actions.get(), 3);
  if (command.cwd) ::posix_spawn_file_actions_addchdir_np(actions.get(), command.cwd->c_str());
  SpawnAttr attr;
  if (own_group) {
    ::posix_spawnattr_setflags(attr.get(), POSIX_SPAWN_SETPGROUP);
    ::posix_spawnattr_setpgroup(attr.get(), 0);
  }
  std::vector<std::string> args{command.program.string()};
  args.insert(args.end(), command.args.begin(), command.args.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = ::posix_spawn(&pid, command.program.c_str(), actions.get(), attr.get(), argv.data(), environ);
  if (rc != 0) return fail(errno_text(rc));
  return pid;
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

// Reads what is in the pipe now, without waiting for more.
void drain(int fd, std::string& sink) {
  std::array<char, 65536> buf{};
  while (true) {
    const ssize_t n = ::read(fd, buf.data(), buf.size());
    if (n > 0) {
      sink.append(buf.data(), static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return;
    }
  }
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

  auto pid = spawn(command, out->get(), err->get(), true);
  if (!pid) return fail("Не удалось запустить cryptcp: " + pid.error());
  const auto started = Clock::now();

  while (true) {
    int status = 0;
    const pid_t r = ::waitpid(*pid, &status, WNOHANG);
    if (r < 0) {
      if (errno == EINTR) continue;
      return fail("Не удалось дождаться cryptcp: " + errno_text(errno));
    }
    if (r == *pid) return ToolOutput{read_tool_output_file(out_path), read_tool_output_file(err_path)};
    if (Clock::now() - started > time_limit) {
      ::kill(-*pid, SIGKILL);
      while (::waitpid(*pid, &status, 0) < 0 && errno == EINTR) {
      }
      return fail(time_limit_text(time_limit));
    }
    std::this_thread::sleep_for(kPollInterval);
  }
}

Result<CapturedRun> run_to_end(const ToolCommand& command) {
  std::array<int, 2> out_pipe{};
  std::array<int, 2> err_pipe{};
  if (::pipe2(out_pipe.data(), O_CLOEXEC | O_NONBLOCK) != 0) return fail(errno_text(errno));
  UniqueFd out_r(out_pipe[0]);
  UniqueFd out_w(out_pipe[1]);
  if (::pipe2(err_pipe.data(), O_CLOEXEC | O_NONBLOCK) != 0) return fail(errno_text(errno));
  UniqueFd err_r(err_pipe[0]);
  UniqueFd err_w(err_pipe[1]);
  // The tool's ends block as usual; only ours are read without waiting.
  for (int fd : {out_w.get(), err_w.get()}) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);

  auto pid = spawn(command, out_w.get(), err_w.get(), false);
  if (!pid) return Failure{pid.error()};
  out_w.reset();
  err_w.reset();

  // The run is over when the tool ends, not when its streams close: a child
  // it left behind may hold them open for as long as it likes.
  CapturedRun run;
  std::array<pollfd, 2> fds{pollfd{out_r.get(), POLLIN, 0}, pollfd{err_r.get(), POLLIN, 0}};
  std::array<std::string*, 2> sinks{&run.out, &run.err};
  int status = 0;
  while (true) {
    const pid_t r = ::waitpid(*pid, &status, WNOHANG);
    if (r < 0 && errno != EINTR) {
      status = -1;
      break;
    }
    const bool ended = r == *pid;
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].fd >= 0) drain(fds[i].fd, *sinks[i]);
    }
    if (ended) break;
    if (::poll(fds.data(), fds.size(), static_cast<int>(kPollInterval.count())) < 0 && errno != EINTR)
      std::this_thread::sleep_for(kPollInterval);
    for (auto& p : fds) {
      // A stream at its end (closed by every writer) is no longer watched.
      if (p.fd >= 0 && (p.revents & POLLHUP) && !(p.revents & POLLIN)) p.fd = -1;
    }
  }
  run.exit_status = (status != -1 && WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
  return run;
}

}  // namespace varnoket::crypto
