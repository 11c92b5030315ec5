// The bounded runner: output files, decoding, exit codes, the time limit,
// and output files that someone else prepared in a shared folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <future>
#include <sstream>

#include "crypto/runner.hpp"
#include "crypto/text.hpp"
#include "standin.hpp"

namespace varnoket::crypto::testing {
namespace {
namespace fs = std::filesystem;

class Runner : public StandinTest {};

TEST_F(Runner, CollectsBothStreamsWhateverTheExitCode) {
  const auto tool = write_script(root_ / "bin", "tool",
                                 "printf 'out %s\\n' \"$1\"; printf '\\x91\\xe3\\xa1\\xea\\xa5\\xaa\\xe2' >&2; "
                                 "pwd > \"$2\"; exit 3");
  auto r = run_crypto_tool(ToolCommand{tool, {"a b", (root_ / "cwd.txt").string()}, root_ / "bin"}, config_.temp_dir,
                           config_.time_limit);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->out, "out a b\n");
  EXPECT_EQ(r->err, "Субъект");
  EXPECT_EQ(read_file(root_ / "cwd.txt"), (root_ / "bin").string() + "\n");
  // The files stay for the caller; they are owner-only.
  struct stat st {};
  ASSERT_EQ(::stat((config_.temp_dir / "cryptcp.err").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(Runner, SilentToolGivesEmptyTextsAndOverwritesOldOutput) {
  write_file(config_.temp_dir / "cryptcp.out", "stale output");
  const auto tool = write_script(root_ / "bin", "tool", "exit 0");
  auto r = run_crypto_tool(ToolCommand{tool, {}, std::nullopt}, config_.temp_dir, config_.time_limit);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->out, "");
  EXPECT_EQ(r->err, "");
}

TEST_F(Runner, HangingToolIsKilledWithItsChildren) {
  const auto tool = write_script(root_ / "bin", "tool", "sleep 1000 & echo $! > \"$1\"; wait");
  config_.time_limit = std::chrono::seconds(1);
  auto r = run_crypto_tool(ToolCommand{tool, {(root_ / "child.pid").string()}, std::nullopt}, config_.temp_dir,
                           config_.time_limit);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(),
            "КриптоПро не ответил за 1 секунд. Обычно это пароль на контейнере или недоступный носитель с ключом.");
  // The child was killed with its group: gone, or a zombie awaiting its reaper.
  const std::string child = trim(read_file(root_ / "child.pid"));
  const auto alive = [&] {
    const std::string stat = read_file("/proc/" + child + "/stat");
    const auto paren = stat.rfind(')');
    return paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] != 'Z';
  };
  // A minute only ends a hang: a killed child is gone at once, however busy the machine.
  for (int i = 0; i < 6000 && alive(); ++i) ::usleep(10000);
  EXPECT_FALSE(alive());
}

TEST_F(Runner, StartFailureNamesCryptcp) {
  write_file(root_ / "bin" / "plain", "not executable");
  auto r =
      run_crypto_tool(ToolCommand{root_ / "bin" / "plain", {}, std::nullopt}, config_.temp_dir, config_.time_limit);
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(r.error().starts_with("Не удалось запустить cryptcp: ")) << r.error();
}

TEST_F(Runner, PlantedOutputFilesAreNotUsed) {
  const auto tool = write_script(root_ / "bin", "tool", "echo secret");
  const fs::path target = root_ / "victim.txt";
  write_file(target, "keep me");
  fs::create_symlink(target, config_.temp_dir / "cryptcp.out");
  auto r = run_crypto_tool(ToolCommand{tool, {}, std::nullopt}, config_.temp_dir, config_.time_limit);
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(r.error().starts_with("Не удалось создать временный файл: ")) << r.error();
  EXPECT_EQ(read_file(target), "keep me");

  fs::remove(config_.temp_dir / "cryptcp.out");
  write_file(config_.temp_dir / "cryptcp.err", "someone else's");
  if (::chown((config_.temp_dir / "cryptcp.err").c_str(), 65534, 65534) != 0) {
    GTEST_SKIP() << "changing a file's owner needs root";
  }
  r = run_crypto_tool(ToolCommand{tool, {}, std::nullopt}, config_.temp_dir, config_.time_limit);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "Не удалось создать временный файл: файл " + (config_.temp_dir / "cryptcp.err").string() +
                           " принадлежит другому пользователю");
  EXPECT_EQ(read_file(config_.temp_dir / "cryptcp.err"), "someone else's");
}

// Runs fn on a thread of its own; a call that does not end within the wait
// is unblocked by `release` so the test can fail instead of hanging. The
// wait only ends a hang: the calls are over in a moment, the tools' own
// limits far shorter than it.
constexpr std::chrono::seconds kHang{120};

template <class F>
auto within(std::chrono::seconds wait, F fn, const std::function<void()>& release) {
  auto pending = std::async(std::launch::async, fn);
  const bool in_time = pending.wait_for(wait) == std::future_status::ready;
  if (!in_time) release();
  EXPECT_TRUE(in_time) << "the call waited on something other than the tool";
  return pending.get();
}

TEST_F(Runner, PlantedFifoIsRefusedWithoutWaiting) {
  const auto tool = write_script(root_ / "bin", "tool", "echo secret");
  const fs::path fifo = config_.temp_dir / "cryptcp.out";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
  // A reader on the other end, as another user's process would hold it.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  auto r = within(
      kHang,
      [&] {
        return run_crypto_tool(ToolCommand{tool, {}, std::nullopt}, config_.temp_dir, config_.time_limit);
      },
      [] {});
  ::close(reader);
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(r.error().starts_with("Не удалось создать временный файл: ")) << r.error();

  // Nobody reading: still an answer at once.
  r = within(
      kHang,
      [&] {
        return run_crypto_tool(ToolCommand{tool, {}, std::nullopt}, config_.temp_dir, config_.time_limit);
      },
      [&] { ::close(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK)); });
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(r.error().starts_with("Не удалось создать временный файл: ")) << r.error();
}

TEST_F(Runner, ToolsSeeOnlyTheirStandardStreams) {
  // A descriptor the process holds without close-on-exec, as the web
  // engine's are.
  const int leaked = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(leaked, 3);
  // Lists every open descriptor above the standard streams without opening one.
  const auto tool = write_script(root_ / "bin", "tool",
                                 "for n in $(seq 3 1023); do [[ $n != 255 && -e /proc/$$/fd/$n ]] && echo $n; done; "
                                 "true");
  auto bounded = run_crypto_tool(ToolCommand{tool, {}, std::nullopt}, config_.temp_dir, config_.time_limit);
  auto captured = run_to_end(ToolCommand{tool, {}, std::nullopt});
  ::close(leaked);
  ASSERT_TRUE(bounded.ok()) << bounded.error();
  ASSERT_TRUE(captured.ok()) << captured.error();
  // (bash keeps the script itself open on descriptor 255.)
  EXPECT_EQ(bounded->out, "");
  EXPECT_EQ(captured->out, "");
}

TEST_F(Runner, RunToEndEndsWithTheToolNotWithItsStreams) {
  // The tool leaves a child behind that keeps standard output open.
  const fs::path child_pid = root_ / "child.pid";
  const auto tool = write_script(root_ / "bin", "tool", "sleep 60 & echo $! > \"$1\"; echo listed; exit 0");
  auto r = within(
      kHang,
      [&] {
        return run_to_end(ToolCommand{tool, {child_pid.string()}, std::nullopt});
      },
      [&] { ::kill(std::stoi(read_file(child_pid)), SIGKILL); });
  ::kill(std::stoi(read_file(child_pid)), SIGKILL);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->out, "listed\n");
  EXPECT_EQ(r->exit_code, 0);
}

// How many times the calling thread has gone to sleep so far.
long sleeps_of_this_thread() {
  std::istringstream status(read_file("/proc/thread-self/status"));
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("voluntary_ctxt_switches:")) return std::stol(line.substr(line.find(':') + 1));
  }
  ADD_FAILURE() << "no voluntary_ctxt_switches in /proc/thread-self/status";
  return 0;
}

TEST_F(Runner, WaitIsWokenByTheToolsEndNotByATimer) {
  // Each tool lives on for a second after its output is settled. A runner
  // that looks on a timer wakes some twenty times in that second and notices
  // the end only at its next look; one woken by the tool's end wakes a few.
  const fs::path child_pid = root_ / "child.pid";
  struct Case {
    const char* what;
    const char* body;
    bool bounded;
  };
  const Case cases[] = {
      {"streams closed before the end", "exec >&- 2>&-; sleep 1", false},
      {"streams held by a child left behind", "sleep 60 & echo $! > \"$1\"; sleep 1", false},
      {"output to files, with a time limit", "echo signed; sleep 1", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(child_pid);
    const ToolCommand command{write_script(root_ / "bin", "tool", c.body), {child_pid.string()}, std::nullopt};
    const long before = sleeps_of_this_thread();
    const bool ok =
        c.bounded ? run_crypto_tool(command, config_.temp_dir, config_.time_limit).ok() : run_to_end(command).ok();
    const long woken = sleeps_of_this_thread() - before;
    if (fs::exists(child_pid)) ::kill(std::stoi(read_file(child_pid)), SIGKILL);
    EXPECT_TRUE(ok);
    EXPECT_LT(woken, 10);
  }
}

TEST_F(Runner, RunToEndKeepsRawBytesAndExitStatus) {
  const auto tool = write_script(root_ / "bin", "tool", "head -c 200000 /dev/zero; echo err >&2; exit 7");
  auto r = run_to_end(ToolCommand{tool, {}, std::nullopt});
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->out.size(), 200000u);
  EXPECT_EQ(r->err, "err\n");
  EXPECT_EQ(r->exit_code, 7);
  EXPECT_FALSE(run_to_end(ToolCommand{root_ / "missing", {}, std::nullopt}).ok());
}

}  // namespace
}  // namespace varnoket::crypto::testing
