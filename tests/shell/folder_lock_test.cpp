/*
 * Takes the lock on a data folder, tries it again from a forked child, then releases it and takes
 * it once more. FolderLock::take has three outcomes: a held lock, success with an empty optional
 * when another holder exists, and an error when the folder cannot be used.
 */
#include "shell/folder_lock.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "temp_dir.hpp"

namespace varnoket::shell {
namespace {

TEST(FolderLockTest, OneHolderAtATimeAndFreedWhenTheHolderEnds) {
  testing::TempDir dir;
  const auto data = dir.path() / "data";
  auto first = FolderLock::take(data);
  ASSERT_TRUE(first.ok()) << first.error();
  ASSERT_TRUE(first->has_value());
  // A child process, as a second program would be; it inherits no lock.
  const pid_t child = ::fork();
  // The child reports through its exit code, 0 when the lock was refused without an error. _exit
  // skips the destructors, so the child does not run the cleanup of the parent's objects.
  if (child == 0) {
    auto second = FolderLock::take(data);
    ::_exit(second.ok() && !second->has_value() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_EQ(WEXITSTATUS(status), 0);

  // Moved out of the result first, so that reset destroys the holder and frees the lock.
  std::optional<FolderLock> held = std::move(first).value();
  held.reset();
  auto again = FolderLock::take(data);
  ASSERT_TRUE(again.ok());
  EXPECT_TRUE(again->has_value());
}

TEST(FolderLockTest, AFileWhereTheFolderShouldBeFails) {
  testing::TempDir dir;
  std::ofstream(dir.path() / "data") << "not a folder";
  auto lock = FolderLock::take(dir.path() / "data");
  ASSERT_FALSE(lock.ok());
  // Compares the whole message with the path inside, so rewording it means changing this test too.
  EXPECT_EQ(lock.error(), "Папка данных программы недоступна: " + (dir.path() / "data").string() +
                              " — на ее месте лежит файл. В ней хранятся настройки и несохраненная работа, без нее "
                              "программа не запускается. Верните доступ к папке и запустите программу снова.");
}

}  // namespace
}  // namespace varnoket::shell
