/*
 * Tests what a store file rests on: the check of its name, its JSON text and the atomic
 * replacement of its content. The last test joins them, as it kills a process in the middle of its
 * writes and then expects the file to parse as one of the two complete texts.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "shell/atomic_file.hpp"
#include "shell/json_depth.hpp"
#include "shell/store_file.hpp"
#include "temp_dir.hpp"

namespace varnoket::shell {
namespace {

// A file that cannot be opened reads as empty text, so a lost store fails the comparisons below
// instead of passing unseen.
std::string read(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(StoreNameTest, AcceptsPlainFileNamesOnly) {
  for (const char* name : {".settings.dat", "credentials.dat", ".device.dat", "a b.json", "файл.dat"}) {
    EXPECT_TRUE(check_store_name(name).ok()) << name;
  }
  for (const char* name : {"", ".", "..", "../x.dat", "a/b.dat", "/etc/passwd", "x..dat", "a\\b", "a\nb"}) {
    auto r = check_store_name(name);
    ASSERT_FALSE(r.ok()) << name;
    EXPECT_NE(r.error().find("invalid store name"), std::string::npos);
  }
  // A name of 256 bytes is one more than the 255 that common Linux file systems take.
  EXPECT_FALSE(check_store_name(std::string(256, 'a')).ok());
  EXPECT_EQ(check_store_name(".").error(), "invalid store name \".\": the name may not be \".\"");
  EXPECT_EQ(check_store_name("x..y").error(), "invalid store name \"x..y\": the name may not contain \"..\"");
}

TEST(StoreFormatTest, RoundTripsAnObjectKeepingKeyOrder) {
  StoreData data = StoreData::object();
  // The keys are out of alphabetical order on purpose: a sorting map would put "a" first, and the
  // check of the first key would fail.
  data["work"] = {{"listAutoLoad", 200}, {"scannerMode", "manual"}};
  data["device_jwt"] = "токен";
  data["a"] = nullptr;
  auto back = parse_store(serialize_store(data));
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(*back, data);
  EXPECT_EQ(back->begin().key(), "work");
}

TEST(StoreFormatTest, ReadsEmptyAsEmptyAndRefusesTheRest) {
  EXPECT_EQ(*parse_store(""), StoreData::object());
  EXPECT_EQ(*parse_store(" \n"), StoreData::object());
  for (const char* bad : {"[1,2]", "\"x\"", "{\"a\":", "not json"}) EXPECT_FALSE(parse_store(bad).ok()) << bad;
  // An object whose one value holds lists down to the given depth, the object counted.
  const auto nested = [](int depth) {
    // The object takes one level, so nested(3) is {"a":[[]]}.
    const auto lists = static_cast<std::size_t>(depth - 1);
    return "{\"a\":" + std::string(lists, '[') + std::string(lists, ']') + "}";
  };
  EXPECT_TRUE(parse_store(nested(kMaxJsonDepth)).ok());
  EXPECT_EQ(parse_store(nested(kMaxJsonDepth + 1)).error(), "the store file nests deeper than 256 levels");
}

TEST(AtomicWriteTest, ReplacesTheFileWithOwnerOnlyPermissions) {
  testing::TempDir dir;
  const auto file = dir.path() / "store.dat";
  // The old file gets wider permissions than the write should leave, so 0600 at the end can't have
  // been kept from it.
  std::ofstream(file) << "old";
  ::chmod(file.c_str(), 0644);
  ASSERT_TRUE(write_file_atomically(file, "new content").ok());
  EXPECT_EQ(read(file), "new content");
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // No temporary file is left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(AtomicWriteTest, AnyFileNameThatCanBeReadCanBeWritten) {
  testing::TempDir dir;
  // A temporary name made by adding eight or more characters to either of these would pass 255
  // bytes and could not be created.
  for (std::size_t length : {248u, 255u}) {
    const auto file = dir.path() / std::string(length, 'n');
    ASSERT_TRUE(write_file_atomically(file, "{}\n").ok()) << length;
    EXPECT_EQ(read(file), "{}\n");
  }
}

TEST(AtomicWriteTest, FailsWhenTheFolderIsMissing) {
  testing::TempDir dir;
  EXPECT_FALSE(write_file_atomically(dir.path() / "missing" / "x.dat", "x").ok());
}

TEST(AtomicWriteTest, AKillDuringWritesNeverLeavesATornOrEmptyFile) {
  testing::TempDir dir;
  const auto file = dir.path() / "store.dat";
  // Two contents large enough that a write takes many system calls.
  StoreData small = {{"n", 1}};
  StoreData large = {{"n", 2}, {"fill", std::string(1 << 20, 'x')}};
  const std::string texts[] = {serialize_store(small), serialize_store(large)};
  // A complete file has to exist before the first kill, which may come before the child has
  // finished any write.
  ASSERT_TRUE(write_file_atomically(file, texts[0]).ok());

  // Each round waits 1.5 ms longer before the kill, from 2 ms up to 30.5 ms, so that the kills
  // land at different points of a write.
  for (int round = 0; round < 20; ++round) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The child must never leave this loop, or it would go on to run the rest of the tests as a
      // second process.
      for (unsigned i = 0;; ++i) (void)write_file_atomically(file, texts[i % 2]);
    }
    ::usleep(static_cast<useconds_t>(2000 + round * 1500));
    ::kill(child, SIGKILL);
    // Waiting for the child to end makes sure that nothing is still writing when the file is read.
    int status = 0;
    ::waitpid(child, &status, 0);
    const std::string now = read(file);
    EXPECT_TRUE(now == texts[0] || now == texts[1]) << "round " << round << ": " << now.size() << " bytes";
    auto parsed = parse_store(now);
    ASSERT_TRUE(parsed.ok());
    EXPECT_TRUE(parsed->contains("n"));
  }
  // What the killed writes left behind goes at the next start; other files
  // stay.
  std::ofstream(dir.path() / ".notes.XXXXXX") << "mine";
  // Only call this once no writer runs. The notes file ends like a temporary name, yet must stay,
  // so that ending alone may not mark a file for removal.
  remove_abandoned_writes(dir.path());
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{".notes.XXXXXX", "store.dat"}));
}

}  // namespace
}  // namespace varnoket::shell
