/*
 * Finds the user's downloads folder, writes new files into it and tells whether a file is there.
 * find_downloads_folder reads the desktop's settings, and its result is passed to save_download
 * and file_exists, which both fail when it is empty. A save cleans the name first, then tries
 * numbered variants until one can be created. Files are written through plain system calls, so
 * creation can be exclusive and each error can be reported.
 */
#include "host/downloads.hpp"

#include <fcntl.h>
#include <glib.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unicode/uchar.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "common/unique_fd.hpp"
#include "common/utf8.hpp"

namespace varnoket::host {
namespace fs = std::filesystem;
namespace {

const char* const kNoFolder = "Не нашли папку загрузок";

// HOME comes first when it is set and not empty, then the user database. An empty string means
// neither gave a folder.
std::string home_folder() {
  if (const char* h = std::getenv("HOME"); h && *h) return h;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return {};
}

// Letters and digits of any script: the Unicode Alphabetic property (which
// also covers the vowel signs of Indic scripts and letters like Ⓐ) or a
// numeric general category.
bool allowed_char(gunichar c) {
  // The slash is not in this list, which keeps a cleaned name from reaching into another
  // directory.
  if (c == ' ' || c == '-' || c == '.' || c == '_') return true;
  const auto ch = static_cast<UChar32>(c);
  if (u_hasBinaryProperty(ch, UCHAR_ALPHABETIC)) return true;
  const auto type = u_charType(ch);
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

// "..", "." and names made just of blanks and dots become empty, and " .plan. " becomes "plan", so
// a saved file does not start with a dot.
std::string trim_blanks_and_dots(const std::string& s) {
  auto first = s.find_first_not_of(" .");
  if (first == std::string::npos) return {};
  auto last = s.find_last_not_of(" .");
  return s.substr(first, last - first + 1);
}

std::string system_error(int err) { return std::strerror(err); }

// Splits the path into its components, dropping repeated "/" and ".".
std::vector<std::string> components(std::string_view p) {
  // "/a//b/./c/" gives a, b and c. A ".." is kept as a component, so that file_exists can see and
  // refuse it.
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < p.size()) {
    std::size_t j = p.find('/', i);
    if (j == std::string_view::npos) j = p.size();
    std::string_view c = p.substr(i, j - i);
    if (!c.empty() && c != ".") out.emplace_back(c);
    i = j + 1;
  }
  return out;
}

}  // namespace

std::optional<fs::path> find_downloads_folder() {
  std::string home = home_folder();
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // XDG_CONFIG_HOME counts when it is an absolute path; otherwise .config in the home folder is
  // used. If the file can't be opened, the loop below does not run and the answer is empty.
  fs::path dirs_file =
      (config && *config == '/') ? fs::path(config) / "user-dirs.dirs" : fs::path(home) / ".config" / "user-dirs.dirs";
  std::ifstream in(dirs_file);
  std::string line;
  std::optional<fs::path> found;
  while (std::getline(in, line)) {
    auto start = line.find_first_not_of(" \t");
    // 17 is the length of "XDG_DOWNLOAD_DIR=". Comment lines and other entries fail this
    // comparison.
    if (start == std::string::npos || line.compare(start, 17, "XDG_DOWNLOAD_DIR=") != 0) continue;
    std::string value = line.substr(start + 17);
    if (value.size() < 2 || value.front() != '"') continue;
    auto close = value.find('"', 1);
    if (close == std::string::npos) continue;
    value = value.substr(1, close - 1);
    // With the home folder /home/u, "$HOME/Files" gives /home/u/Files. More than 6 characters
    // means that something follows "$HOME/". A later entry replaces an earlier one, while a line
    // without proper quotes is skipped and leaves the earlier result.
    if (value.rfind("$HOME/", 0) == 0 && value.size() > 6 && !home.empty()) {
      found = fs::path(home) / value.substr(6);
    } else if (!value.empty() && value.front() == '/') {
      found = fs::path(value);
    } else {
      // "$HOME" alone disables the folder; anything else is not a path.
      found.reset();
    }
  }
  return found;
}

// Works on whole UTF-8 characters, so a forbidden one becomes a single "_" however many bytes it
// has: "a/b:1.pdf" becomes "a_b_1.pdf".
std::string sanitize_file_name(std::string_view name) {
  std::string out;
  const char* p = name.data();
  const char* end = name.data() + name.size();
  while (p < end) {
    gunichar c = g_utf8_get_char_validated(p, end - p);
    // The two values mark an invalid and a cut-off sequence. Moving on by one byte keeps a valid
    // character that follows the bad byte.
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
      out += '_';
      ++p;
      continue;
    }
    const char* next = g_utf8_next_char(p);
    if (allowed_char(c)) {
      out.append(p, next);
    } else {
      out += '_';
    }
    p = next;
  }
  return out;
}

Result<std::string> save_download(const std::optional<fs::path>& folder, std::string_view name,
                                  const std::vector<std::uint8_t>& data) {
  if (data.empty()) return fail("Файл пустой");
  if (!folder) return fail(kNoFolder);

  std::string clean = trim_blanks_and_dots(sanitize_file_name(name));
  // Reached by names such as "..." that have nothing left after trimming.
  if (clean.empty()) clean = "file.pdf";
  std::string stem = clean, ext;
  // The last dot splits the name, so "a.tar.gz" is numbered as "a.tar (2).gz". Trimming has
  // removed dots from both ends, so neither part is empty here.
  if (auto dot = clean.rfind('.'); dot != std::string::npos) {
    stem = clean.substr(0, dot);
    ext = clean.substr(dot + 1);
  }

  // Create exclusively and without following links: a name taken between
  // choosing and writing moves on to the next number instead of being
  // replaced.
  for (int n = 1; n <= 999; ++n) {
    std::string candidate = clean;
    if (n > 1) {
      candidate = stem + " (" + std::to_string(n) + ")";
      // The dot is looked for again because a name without one gets no extension: "notes" becomes
      // "notes (2)".
      if (clean.rfind('.') != std::string::npos) candidate += "." + ext;
    }
    fs::path target = *folder / candidate;
    UniqueFd fd(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!fd) {
      // A taken name leads to the next number. Other errors, such as a missing folder, would recur
      // for every number and end the save at once.
      if (errno == EEXIST) continue;
      return fail("Не удалось сохранить файл: " + system_error(errno));
    }
    std::size_t done = 0;
    // write may take fewer bytes than asked, so the loop continues from what was accepted; a call
    // interrupted by a signal is repeated.
    while (done < data.size()) {
      ssize_t w = ::write(fd.get(), data.data() + done, data.size() - done);
      if (w < 0) {
        if (errno == EINTR) continue;
        return fail("Не удалось сохранить файл: " + system_error(errno));
      }
      done += static_cast<std::size_t>(w);
    }
    // Some file systems report a failed write at close, so success is answered after the close has
    // worked.
    if (fd.close() != 0) return fail("Не удалось сохранить файл: " + system_error(errno));
    return lossy_utf8(target.string());
  }
  // Reached when the plain name and the numbers 2 to 999 are all taken.
  return fail("Не удалось сохранить файл: " + system_error(EEXIST));
}

Result<bool> file_exists(const std::optional<fs::path>& folder, std::string_view path) {
  if (!folder) return fail(kNoFolder);
  if (path.empty() || path.front() != '/') return false;
  auto base = components(folder->string());
  auto parts = components(path);
  // Whole components are compared, so /home/u/Files2/a does not count as inside /home/u/Files. The
  // size check must come first, as std::equal reads as many parts as base has.
  if (parts.size() < base.size() || !std::equal(base.begin(), base.end(), parts.begin())) return false;
  // A path such as /home/u/Files/../x passes the comparison above but leads out of the folder.
  for (const auto& c : parts)
    if (c == "..") return false;
  struct stat st {};
  // The view need not end in a zero byte, so it is copied into a string for the system call.
  if (::stat(std::string(path).c_str(), &st) != 0) return false;
  return S_ISREG(st.st_mode);
}

}  // namespace varnoket::host
