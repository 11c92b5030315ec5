#include "common/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <iostream>
#include <map>
#include <mutex>

#include "common/unique_fd.hpp"

extern char** environ;

namespace varnoket {
namespace {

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

std::vector<std::string> child_environment(const ProcessCommand& command) {
  std::map<std::string, std::string, std::less<>> vars;
  std::vector<std::string> order;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    std::string entry(*e);
    std::string name = entry.substr(0, entry.find('='));
    if (vars.emplace(name, entry).second) order.push_back(name);
  }
  for (const auto& [name, value] : command.env) {
    if (vars.find(name) == vars.end()) order.push_back(name);
    vars[name] = name + "=" + value;
  }
  std::vector<std::string> out;
  out.reserve(order.size());
  for (const auto& name : order) out.push_back(vars[name]);
  return out;
}

std::vector<char*> c_strings(std::vector<std::string>& texts) {
  std::vector<char*> out;
  out.reserve(texts.size() + 1);
  for (auto& t : texts) out.push_back(t.data());
  out.push_back(nullptr);
  return out;
}

// Reads what is in the pipe now, without waiting for more. True once the
// stream is at its end (closed by every writer).
bool drain(int fd, std::string& sink) {
  std::array<char, 65536> buf{};
  while (true) {
    const ssize_t n = ::read(fd, buf.data(), buf.size());
    if (n > 0) {
      sink.append(buf.data(), static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return n == 0;
    }
  }
}

// A descriptor that turns readable the moment the child ends, so that a wait
// for the end is woken by the end itself rather than by looking on a timer.
// None where the kernel refuses one (too old, or a sandbox that forbids the
// call): the wait then looks on a timer after all, and the log says so once.
std::optional<UniqueFd> open_pidfd(pid_t pid) {
  // Called through syscall(): this glibc's <sys/pidfd.h> declares the
  // function without C linkage, so C++ cannot link against it.
  UniqueFd fd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
  if (fd) return fd;
  const int err = errno;
  static std::once_flag logged;
  std::call_once(logged, [err] {
    std::cerr << "[process] pidfd_open refused (" << errno_text(err)
              << "); the ends of child processes are watched by looking every few milliseconds" << std::endl;
  });
  return std::nullopt;
}

// The pauses between looks at a child without a pidfd: most tools end within
// milliseconds, so the first looks come soon; later ones stay far below what
// a worker waiting on a print or a signature would notice.
class Looks {
 public:
  int next_ms() {
    const int now = ms_;
    ms_ = std::min(ms_ * 2, kLongestMs);
    return now;
  }

 private:
  static constexpr int kLongestMs = 10;
  int ms_ = 1;
};

// The child's wait status once it has ended (it is then reaped); nothing
// while it runs.
Result<std::optional<int>> reap_if_ended(pid_t pid) {
  while (true) {
    int status = 0;
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) return std::optional<int>(status);
    if (r == 0) return std::optional<int>();
    if (errno != EINTR) return fail(errno_text(errno));
  }
}

Result<std::pair<UniqueFd, UniqueFd>> make_pipe() {
  std::array<int, 2> fds{};
  if (::pipe2(fds.data(), O_CLOEXEC) != 0) return fail(errno_text(errno));
  // Only our end is read without waiting; the child's end blocks as usual.
  UniqueFd read_end(fds[0]);
  UniqueFd write_end(fds[1]);
  ::fcntl(read_end.get(), F_SETFL, ::fcntl(read_end.get(), F_GETFL) | O_NONBLOCK);
  return std::pair{std::move(read_end), std::move(write_end)};
}

}  // namespace

Result<pid_t> spawn_process(const ProcessCommand& command, int out_fd, int err_fd) {
  SpawnActions actions;
  ::posix_spawn_file_actions_addopen(actions.get(), 0, "/dev/null", O_RDONLY, 0);
  ::posix_spawn_file_actions_adddup2(actions.get(), out_fd, 1);
  ::posix_spawn_file_actions_adddup2(actions.get(), err_fd, 2);
  // Descriptors the web engine or a library left inheritable are none of
  // the child's business.
  ::posix_spawn_file_actions_addclosefrom_np(actions.get(), 3);
  if (command.cwd) ::posix_spawn_file_actions_addchdir_np(actions.get(), command.cwd->c_str());
  SpawnAttr attr;
  ::posix_spawnattr_setflags(attr.get(), POSIX_SPAWN_SETPGROUP);
  ::posix_spawnattr_setpgroup(attr.get(), 0);

  std::vector<std::string> args{command.program.string()};
  args.insert(args.end(), command.args.begin(), command.args.end());
  std::vector<std::string> envs = child_environment(command);
  auto c_args = c_strings(args);
  auto c_envs = c_strings(envs);
  pid_t pid = 0;
  const bool search = command.program.native().find('/') == std::string::npos;
  const int rc = search ? ::posix_spawnp(&pid, args[0].c_str(), actions.get(), attr.get(), c_args.data(), c_envs.data())
                        : ::posix_spawn(&pid, args[0].c_str(), actions.get(), attr.get(), c_args.data(), c_envs.data());
  if (rc != 0) return fail(errno_text(rc));
  return pid;
}

Result<CapturedRun> run_captured(const ProcessCommand& command) {
  auto out = make_pipe();
  if (!out) return Failure{out.error()};
  auto err = make_pipe();
  if (!err) return Failure{err.error()};
  auto [out_r, out_w] = std::move(out).value();
  auto [err_r, err_w] = std::move(err).value();

  auto pid = spawn_process(command, out_w.get(), err_w.get());
  if (!pid) return Failure{pid.error()};
  out_w.reset();
  err_w.reset();
  const auto ended = open_pidfd(*pid);
  Looks looks;

  CapturedRun run;
  std::array<pollfd, 3> fds{pollfd{out_r.get(), POLLIN, 0}, pollfd{err_r.get(), POLLIN, 0},
                            pollfd{ended ? ended->get() : -1, POLLIN, 0}};
  std::array<std::string*, 2> sinks{&run.out, &run.err};
  std::optional<int> status;
  while (true) {
    if (::poll(fds.data(), fds.size(), ended ? -1 : looks.next_ms()) < 0) {
      if (errno == EINTR) continue;
      const std::string why = errno_text(errno);
      kill_child_group(*pid);
      return fail(why);
    }
    for (std::size_t i = 0; i < sinks.size(); ++i) {
      // A stream at its end is no longer watched.
      if (fds[i].revents != 0 && drain(fds[i].fd, *sinks[i])) fds[i].fd = -1;
    }
    if (ended && fds[2].revents == 0) continue;
    auto reaped = reap_if_ended(*pid);
    // A wait that fails leaves the run without a status: the child is not
    // ours to wait for.
    if (!reaped) break;
    if (*reaped) {
      status = *reaped;
      break;
    }
  }
  // What the child wrote before it ended is in the pipes now.
  for (std::size_t i = 0; i < sinks.size(); ++i) {
    if (fds[i].fd >= 0) drain(fds[i].fd, *sinks[i]);
  }
  if (status && WIFEXITED(*status)) run.exit_code = WEXITSTATUS(*status);
  run.signaled = status && WIFSIGNALED(*status);
  return run;
}

Result<std::optional<int>> wait_for_child(pid_t pid, std::chrono::steady_clock::time_point deadline) {
  const auto ended = open_pidfd(pid);
  Looks looks;
  // Without a pidfd, poll() on no descriptor is just the pause until the next look.
  pollfd fd{ended ? ended->get() : -1, POLLIN, 0};
  while (true) {
    auto reaped = reap_if_ended(pid);
    if (!reaped || *reaped) return reaped;
    const auto left = deadline - std::chrono::steady_clock::now();
    if (left < std::chrono::steady_clock::duration::zero()) return std::optional<int>();
    // Rounded up: woken just short of the deadline, the wait would only spin.
    auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    if (!ended) ms = std::min<decltype(ms)>(ms, looks.next_ms());
    ::poll(&fd, 1, static_cast<int>(std::min<decltype(ms)>(ms, INT_MAX)));
  }
}

void kill_child_group(pid_t pid) {
  ::kill(-pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace varnoket
