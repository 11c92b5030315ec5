/*
 * Opens a cookie jar on a file in a temporary folder, adds cookies through libsoup, closes it and
 * opens it again to see what was kept. File modes are checked while the jar is open and after it
 * is closed, since saving must not loosen them.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "recording_reply.hpp"
#include "shell/gtk/plugins/cookie_jar.hpp"
#include "temp_dir.hpp"

namespace varnoket::shell {
namespace {

// Returns the nine permission bits, or 0 when stat fails, so a missing file also fails the
// comparisons with 0600 and 0700.
unsigned mode_of(const std::filesystem::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

TEST(CookieJarTest, CreatesAPrivateFileAndKeepsCookiesAcrossOpenings) {
  testing::TempDir dir;
  const auto file = dir.path() / "cache" / ".cookies";
  {
    // The "cache" folder does not exist yet, so opening has to create it as well as the file.
    auto jar = PersistentCookieJar::open(file);
    ASSERT_TRUE(jar.ok()) << jar.error();
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(mode_of(file), 0600u);
    EXPECT_EQ(mode_of(file.parent_path()), 0700u);
    soup_cookie_jar_add_cookie((*jar)->jar(), soup_cookie_new("session", "abc", "files.example.com", "/", 3600));
    // Same name, domain and path as the cookie before, so libsoup replaces "abc" with "def". The
    // age of 3600 seconds makes it a cookie with an expiry and not one for the session.
    soup_cookie_jar_add_cookie((*jar)->jar(), soup_cookie_new("session", "def", "files.example.com", "/", 3600));
    testing::run_loop_for(20);
  }
  EXPECT_EQ(mode_of(file), 0600u);
  std::ifstream in(file);
  std::ostringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("files.example.com"), std::string::npos);
  EXPECT_EQ(text.str().find("abc"), std::string::npos);  // replaced, not appended

  auto again = PersistentCookieJar::open(file);
  ASSERT_TRUE(again.ok());
  GSList* cookies = soup_cookie_jar_all_cookies((*again)->jar());
  ASSERT_EQ(g_slist_length(cookies), 1u);
  EXPECT_STREQ(soup_cookie_get_value(static_cast<SoupCookie*>(cookies->data)), "def");
  // libsoup returns a list of copies, so both the list and its cookies are freed here.
  g_slist_free_full(cookies, reinterpret_cast<GDestroyNotify>(soup_cookie_free));
  // Only the jar is left in the folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file.parent_path()), {}), 1);
}

TEST(CookieJarTest, TightensTheModeOfAnExistingFile) {
  testing::TempDir dir;
  const auto file = dir.path() / ".cookies";
  std::ofstream(file) << "";
  ::chmod(file.c_str(), 0644);
  // The opened jar is a temporary that is gone by the next line, so the mode is read after
  // closing.
  ASSERT_TRUE(PersistentCookieJar::open(file).ok());
  EXPECT_EQ(mode_of(file), 0600u);
}

}  // namespace
}  // namespace varnoket::shell
