#include "shell/malloc_threshold.hpp"

#include <glib.h>

namespace varnoket::shell {
namespace {
constexpr const char* kTunablesVariable = "GLIBC_TUNABLES";
// Setting the threshold at all is what stops it from rising.
constexpr const char* kFixedThreshold = "glibc.malloc.mmap_threshold=131072";
}  // namespace

std::string with_fixed_mmap_threshold(const char* user_tunables) {
  std::string tunables = kFixedThreshold;
  if (user_tunables && *user_tunables) tunables.append(":").append(user_tunables);
  return tunables;
}

void fix_engine_mmap_threshold() {
  g_setenv(kTunablesVariable, with_fixed_mmap_threshold(g_getenv(kTunablesVariable)).c_str(), TRUE);
}

}  // namespace varnoket::shell
