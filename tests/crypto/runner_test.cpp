// The bounded runner: output files, decoding, exit codes, the time limit,
// and output files that someone else prepared in a shared folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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
  for (int i = 0; i < 200 && alive(); ++i) ::usleep(10000);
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

TEST_F(Runner, RunToEndKeepsRawBytesAndExitStatus) {
  const auto tool = write_script(root_ / "bin", "tool", "head -c 200000 /dev/zero; echo err >&2; exit 7");
  auto r = run_to_end(ToolCommand{tool, {}, std::nullopt});
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->out.size(), 200000u);
  EXPECT_EQ(r->err, "err\n");
  EXPECT_EQ(r->exit_status, 7);
  EXPECT_FALSE(run_to_end(ToolCommand{root_ / "missing", {}, std::nullopt}).ok());
}

}  // namespace
}  // namespace varnoket::crypto::testing
