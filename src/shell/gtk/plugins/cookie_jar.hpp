#pragma once
// The HTTP client's cookies, kept in a file in libsoup's own text format.
// libsoup would rewrite that file in place; here libsoup only reads and
// renders it, and every change replaces the whole file atomically with
// owner-only permissions, so a crash never leaves a torn jar and other users
// never read it.

#include <libsoup/soup.h>

#include <filesystem>
#include <memory>

#include "common/result.hpp"
#include "shell/gtk/gobject.hpp"

namespace varnoket::shell {

class PersistentCookieJar {
 public:
  // Creates the folder and an empty file when missing.
  static Result<std::unique_ptr<PersistentCookieJar>> open(const std::filesystem::path& file);
  // Reads an existing file; open() makes sure there is one.
  explicit PersistentCookieJar(std::filesystem::path file);
  ~PersistentCookieJar();
  PersistentCookieJar(const PersistentCookieJar&) = delete;
  PersistentCookieJar& operator=(const PersistentCookieJar&) = delete;

  SoupCookieJar* jar() const { return jar_.get(); }
  // Writes a change that is still waiting.
  void flush();

 private:
  void schedule_write();
  Result<void> write();

  std::filesystem::path file_;
  GObjectPtr<SoupCookieJar> jar_;
  guint pending_ = 0;
};

}  // namespace varnoket::shell
