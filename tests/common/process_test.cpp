// The process runner's two ways of waiting for a child: woken by its pidfd,
// or looking at short intervals where the kernel refuses one. The same cases
// run in this binary and in one whose kernel refuses pidfd_open.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "common/process.hpp"
#include "common/unique_fd.hpp"

namespace varnoket {
namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr std::string_view kFallbackNote = "pidfd_open refused";

bool pidfd_refused() {
  UniqueFd fd(static_cast<int>(::syscall(SYS_pidfd_open, ::getpid(), 0)));
  return !fd;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::size_t count_of(const std::string& text, std::string_view part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class Process : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "varnoket-process-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    // A child a case left behind on purpose goes with the case.
    if (const auto pid = read_file(dir_ / "child.pid"); !pid.empty()) ::kill(std::stoi(pid), SIGKILL);
    fs::remove_all(dir_);
  }

  ProcessCommand shell(const std::string& script) const {
    return ProcessCommand{"sh", {"-c", script, "sh", (dir_ / "child.pid").string()}, std::nullopt, {}};
  }

  // The bounded way, as the signing tools run: output to files, a deadline,
  // the child killed with its group when the deadline comes first.
  struct Bounded {
    std::optional<int> status;  // none: the deadline came first
    std::string out;
    std::string err;
  };
  Bounded run_bounded(const ProcessCommand& command, std::chrono::milliseconds limit) const {
    UniqueFd out(::open((dir_ / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    UniqueFd err(::open((dir_ / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    auto pid = spawn_process(command, out.get(), err.get());
    EXPECT_TRUE(pid) << pid.error();
    if (!pid) return {};
    auto ended = wait_for_child(*pid, Clock::now() + limit);
    EXPECT_TRUE(ended) << ended.error();
    if (!ended || !*ended) kill_child_group(*pid);
    return {ended ? *ended : std::nullopt, read_file(dir_ / "out"), read_file(dir_ / "err")};
  }

  fs::path dir_;
};

// First in the file, so that its runs are the process's first.
TEST_F(Process, SaysOnceInTheLogThatItWaitsWithoutPidfd) {
  ::testing::internal::CaptureStderr();
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(run_captured(shell("true")));
    run_bounded(shell("true"), 5s);
  }
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(count_of(log, kFallbackNote), pidfd_refused() ? 1u : 0u) << log;
}

struct Case {
  const char* what;
  const char* script;
  std::string out;
  std::string err;
  int exit_code;  // -1: ended by a signal
};

const Case kCases[] = {
    {"both streams and the exit code", "printf printed; printf warned >&2; exit 3", "printed", "warned", 3},
    {"more output than a pipe holds", "head -c 200000 /dev/zero | tr '\\0' x", std::string(200000, 'x'), "", 0},
    {"ended by a signal", "echo started; kill -KILL $$", "started\n", "", -1},
    {"a child left behind holding the streams", "sleep 60 & echo $! > \"$1\"; echo listed", "listed\n", "", 0},
};

TEST_F(Process, CapturedRunKeepsOutputAndEndsWithTheTool) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    auto run = run_captured(shell(c.script));
    ASSERT_TRUE(run) << run.error();
    EXPECT_EQ(run->out, c.out);
    EXPECT_EQ(run->err, c.err);
    EXPECT_EQ(run->signaled, c.exit_code < 0);
    if (c.exit_code >= 0) {
      EXPECT_EQ(run->exit_code, c.exit_code);
    }
  }
}

TEST_F(Process, BoundedRunGivesTheStatusOfATimelyTool) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const auto run = run_bounded(shell(c.script), 60s);
    ASSERT_TRUE(run.status);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(WIFSIGNALED(*run.status), c.exit_code < 0);
    if (c.exit_code >= 0) {
      EXPECT_EQ(WEXITSTATUS(*run.status), c.exit_code);
    }
  }
}

TEST_F(Process, BoundedRunStopsAtTheDeadlineAndNotBefore) {
  const auto started = Clock::now();
  const auto run = run_bounded(shell("echo waiting; sleep 60; echo finished"), 300ms);
  EXPECT_FALSE(run.status);
  EXPECT_GE(Clock::now() - started, 300ms);
  // The deadline ended the tool before its own minute did: it never finished.
  EXPECT_EQ(run.out, "waiting\n");
}

TEST_F(Process, AProgramThatCannotStartIsAFailure) {
  EXPECT_FALSE(run_captured(ProcessCommand{"varnoket-no-such-tool", {}, std::nullopt, {}}));
}

}  // namespace
}  // namespace varnoket
