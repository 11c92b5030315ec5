/*
 * Checks the glibc tunables text that with_fixed_mmap_threshold builds: the fixed setting comes
 * first and the user's text follows after a colon. An unset or empty text adds nothing, not even
 * the colon.
 */
#include <gtest/gtest.h>

#include "shell/malloc_threshold.hpp"

namespace varnoket::shell {
namespace {

TEST(MallocThreshold, FixesTheThresholdAndKeepsTheUsersTunables) {
  struct Case {
    const char* user;
    const char* want;
  } cases[] = {
      {nullptr, "glibc.malloc.mmap_threshold=131072"},
      {"", "glibc.malloc.mmap_threshold=131072"},
      // Read later, the user's own threshold wins.
      {"glibc.malloc.mmap_threshold=65536:glibc.malloc.arena_max=2",
       "glibc.malloc.mmap_threshold=131072:glibc.malloc.mmap_threshold=65536:glibc.malloc.arena_max=2"},
  };
  for (const auto& c : cases) EXPECT_EQ(with_fixed_mmap_threshold(c.user), c.want) << (c.user ? c.user : "(unset)");
}

}  // namespace
}  // namespace varnoket::shell
