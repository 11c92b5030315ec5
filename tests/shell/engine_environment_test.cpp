#include <gtest/gtest.h>

#include "shell/engine_environment.hpp"

namespace varnoket::shell {
namespace {

TEST(EngineEnvironment, PutsOursFirstAndKeepsTheUsersSettings) {
  struct Case {
    const char* variable;
    const char* user;
    const char* want;
  } cases[] = {
      {"GST_PLUGIN_FEATURE_RANK", nullptr, "mpg123audiodec:MAX"},
      {"GST_PLUGIN_FEATURE_RANK", "", "mpg123audiodec:MAX"},
      // Read later, the user's own ranking of the same decoder wins.
      {"GST_PLUGIN_FEATURE_RANK", "mpg123audiodec:NONE,avdec_aac:PRIMARY",
       "mpg123audiodec:MAX,mpg123audiodec:NONE,avdec_aac:PRIMARY"},
      {"GLIBC_TUNABLES", nullptr, "glibc.malloc.mmap_threshold=131072"},
      {"GLIBC_TUNABLES", "", "glibc.malloc.mmap_threshold=131072"},
      // Read later, the user's own threshold wins.
      {"GLIBC_TUNABLES", "glibc.malloc.mmap_threshold=65536:glibc.malloc.arena_max=2",
       "glibc.malloc.mmap_threshold=131072:glibc.malloc.mmap_threshold=65536:glibc.malloc.arena_max=2"},
      {"JSC_useDFGJIT", nullptr, "false"},
      {"JSC_useDFGJIT", "", "false"},
      // One value, not a list: the user's turns the compilers back on.
      {"JSC_useDFGJIT", "true", "true"},
      {"LANG", "ru_RU.UTF-8", "ru_RU.UTF-8"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(engine_setting(c.variable, c.user), c.want) << c.variable << "=" << (c.user ? c.user : "(unset)");
}

}  // namespace
}  // namespace varnoket::shell
