/*
 * Picks a base folder from the XDG variable, else from the home folder, and appends the
 * identifier. The path is only computed; no folder is created here.
 */
#include "shell/app_dirs.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace varnoket::shell {
namespace {

std::filesystem::path home() {
  // An empty HOME counts as unset; the user database is asked next, and "/" is the last resort.
  if (const char* h = std::getenv("HOME"); h && *h) return h;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/";
}

// An XDG variable counts only when it holds an absolute path.
std::filesystem::path xdg(const char* var, const char* fallback) {
  if (const char* v = std::getenv(var); v && *v == '/') return v;
  return home() / fallback;
}

}  // namespace

std::filesystem::path app_data_dir(std::string_view identifier) {
  return xdg("XDG_DATA_HOME", ".local/share") / std::string(identifier);
}

std::filesystem::path app_cache_dir(std::string_view identifier) {
  return xdg("XDG_CACHE_HOME", ".cache") / std::string(identifier);
}

}  // namespace varnoket::shell
