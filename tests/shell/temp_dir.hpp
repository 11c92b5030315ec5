#pragma once
// A private temporary folder per test, removed afterwards.

#include <glib.h>

#include <filesystem>
#include <string>

namespace varnoket::shell::testing {

class TempDir {
 public:
  TempDir() {
    gchar* made = g_dir_make_tmp("varnoket-shell-XXXXXX", nullptr);
    path_ = made ? made : "";
    g_free(made);
  }
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace varnoket::shell::testing
