/*
 * Saves files into a throwaway folder with save_download and checks what lands on disk: the
 * cleaned name, the number added when a name is taken, and the texts of failures. file_exists is
 * asked about paths in and around that folder, and find_downloads_folder is run against a
 * user-dirs.dirs written by the test. The save helper expects success and returns the path, so
 * tests of failures call save_download themselves.
 */
#include "host/downloads.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace varnoket::host {
namespace {

namespace fs = std::filesystem;

// The downloads folder sits one level below the root, which leaves room beside it for files that
// must stay untouched or count as outside.
class Downloads : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/varnoket-downloads-XXXXXX";
    root_ = mkdtemp(tmpl);
    folder_ = root_ / "Downloads";
    fs::create_directory(folder_);
  }
  void TearDown() override { fs::remove_all(root_); }

  // A failed save is recorded and gives an empty string, which then also fails the caller's
  // comparison.
  std::string save(std::string_view name, const std::string& content = "%PDF-1.4") {
    auto r = save_download(folder_, name, std::vector<std::uint8_t>(content.begin(), content.end()));
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error());
    return r.ok() ? *r : std::string();
  }
  static std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  fs::path root_, folder_;
};

TEST_F(Downloads, CleansNamesAndAnswersTheFullPath) {
  // Each character that is not kept becomes one underscore, however many bytes it has: "+" and the
  // emoji give "a__.pdf". Blanks and dots at the ends are dropped, and a name with nothing left
  // becomes "file.pdf".
  struct {
    const char* name;
    const char* saved;
  } cases[] = {
      {"Счёт №5/2024.pdf", "Счёт _5_2024.pdf"},
      {"..", "file.pdf"},
      {" . ", "file.pdf"},
      {" x.pdf. ", "x.pdf"},
      {"a\\b:c\td.txt", "a_b_c_d.txt"},
      {"東京 ٣-report_1.pdf", "東京 ٣-report_1.pdf"},
      // Alphabetic beyond the letter categories: the Devanagari sign
      // anusvara (a non-spacing mark) and a circled letter.
      {"हिंदी.pdf", "हिंदी.pdf"},
      {"Ⓐ½Ⅻ.pdf", "Ⓐ½Ⅻ.pdf"},
      {"a+😀.pdf", "a__.pdf"},
  };
  for (const auto& c : cases) {
    std::string path = save(c.name);
    EXPECT_EQ(path, (folder_ / c.saved).string()) << c.name;
    EXPECT_EQ(read(path), "%PDF-1.4");
    // Two rows end up as file.pdf; without the removal the second would be saved as "file
    // (2).pdf".
    fs::remove(path);
  }
}

// Counting starts at 2, as the plain name is the first. The number goes before the last extension
// only, or at the end if there is none.
TEST_F(Downloads, TakenNamesGetTheNextNumber) {
  EXPECT_EQ(save("report.pdf"), (folder_ / "report.pdf").string());
  EXPECT_EQ(save("report.pdf"), (folder_ / "report (2).pdf").string());
  EXPECT_EQ(save("report.pdf"), (folder_ / "report (3).pdf").string());
  save("archive.tar.gz");
  EXPECT_EQ(save("archive.tar.gz"), (folder_ / "archive.tar (2).gz").string());
  save("notes");
  EXPECT_EQ(save("notes"), (folder_ / "notes (2)").string());
}

TEST_F(Downloads, NeverWritesThroughALinkOrOverAnExistingFile) {
  fs::path outside = root_ / "outside.txt";
  std::ofstream(outside) << "keep";
  fs::create_symlink(outside, folder_ / "label.pdf");
  // A dangling link takes its name too. fs::exists follows links and would call this name free, so
  // the choice cannot rest on such a check.
  fs::create_symlink(root_ / "dangling", folder_ / "label (2).pdf");
  EXPECT_EQ(save("label.pdf", "new"), (folder_ / "label (3).pdf").string());
  EXPECT_EQ(read(outside), "keep");
  EXPECT_FALSE(fs::exists(root_ / "dangling"));
}

TEST_F(Downloads, EveryNumberTakenIsAFailureThatReplacesNothing) {
  std::ofstream(folder_ / "full.pdf") << "0";
  // Together with full.pdf this takes 999 names, which is where the search for a free number gives
  // up.
  for (int n = 2; n <= 999; ++n) std::ofstream(folder_ / ("full (" + std::to_string(n) + ").pdf")) << n;
  auto r = save_download(folder_, "full.pdf", {1, 2, 3});
  ASSERT_FALSE(r.ok());
  // rfind from position 0 is a prefix test; the reason after the colon is left open.
  EXPECT_EQ(r.error().rfind("Не удалось сохранить файл: ", 0), 0u) << r.error();
  EXPECT_EQ(read(folder_ / "full.pdf"), "0");
  EXPECT_EQ(read(folder_ / "full (999).pdf"), "999");
}

TEST_F(Downloads, FailuresUseTheirTexts) {
  auto empty = save_download(folder_, "a.pdf", {});
  EXPECT_EQ(empty.error(), "Файл пустой");
  auto none = save_download(std::nullopt, "a.pdf", {1});
  EXPECT_EQ(none.error(), "Не нашли папку загрузок");
  // The folder is not created on demand, so the system's own reason ends up in the text.
  auto gone = save_download(root_ / "missing", "a.pdf", {1});
  EXPECT_EQ(gone.error(), "Не удалось сохранить файл: No such file or directory");
  EXPECT_EQ(file_exists(std::nullopt, "/x").error(), "Не нашли папку загрузок");
}

TEST_F(Downloads, FileExistsOnlyForRegularFilesInsideTheFolder) {
  std::string saved = save("r.pdf");
  fs::create_directories(root_ / "Downloads2");
  std::ofstream(root_ / "Downloads2" / "x.pdf") << "x";
  fs::create_directory(folder_ / "sub");
  const std::string f = folder_.string();
  // Doubled slashes and "." are tolerated, but ".." is refused even where the path leads to the
  // saved file. Downloads2 begins with the same letters as Downloads, so a plain prefix comparison
  // would wrongly let it in. Relative paths answer false, such as the saved one without its
  // leading slash.
  struct {
    std::string path;
    bool exists;
  } cases[] = {
      {saved, true},
      {f + "//./r.pdf", true},
      {f + "/sub/../r.pdf", false},
      {f + "/sub", false},
      {f + "/missing.pdf", false},
      {(root_ / "Downloads2" / "x.pdf").string(), false},
      {saved.substr(1), false},
      {"r.pdf", false},
  };
  for (const auto& c : cases) {
    auto r = file_exists(folder_, c.path);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(*r, c.exists) << c.path;
  }
  fs::remove(saved);
  // The same path now names a directory, so the answer must come from the disk at the time of the
  // call.
  fs::create_directory(saved);
  EXPECT_FALSE(*file_exists(folder_, saved));
}

TEST_F(Downloads, FolderComesFromTheDesktopsUserDirs) {
  setenv("HOME", root_.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (root_ / "cfg").c_str(), 1);
  fs::create_directory(root_ / "cfg");
  // A bare "$HOME/" gives no folder rather than the home folder itself, and a line for another
  // directory does not count.
  struct {
    const char* line;
    std::optional<fs::path> folder;
  } cases[] = {
      {"XDG_DOWNLOAD_DIR=\"$HOME/Загрузки\"", root_ / "Загрузки"},
      {"XDG_DOWNLOAD_DIR=\"/srv/dl\"", fs::path("/srv/dl")},
      {"XDG_DOWNLOAD_DIR=\"$HOME/\"", std::nullopt},
      {"XDG_DESKTOP_DIR=\"$HOME/Desktop\"", std::nullopt},
  };
  for (const auto& c : cases) {
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the lookup; opening it again empties the file for the next row.
    std::ofstream(root_ / "cfg" / "user-dirs.dirs") << "# written by xdg-user-dirs-update\n" << c.line << "\n";
    EXPECT_EQ(find_downloads_folder(), c.folder) << c.line;
  }
  fs::remove(root_ / "cfg" / "user-dirs.dirs");
  EXPECT_EQ(find_downloads_folder(), std::nullopt);
}

}  // namespace
}  // namespace varnoket::host
