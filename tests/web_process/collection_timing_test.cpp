#include <gtest/gtest.h>

#include "collection_timing.hpp"

namespace {

TEST(CollectionTiming, AMoveIntoADocumentBringsNoCollectionOn) {
  struct Case {
    const char* uri;
    bool worth;
  } cases[] = {
      {"app://localhost/index.html#/documents/big", false},
      {"app://localhost/index.html#/documents/00007?tab=done", false},
      // Leaving a document, whichever screen comes next.
      {"app://localhost/index.html#/documents", true},
      {"app://localhost/index.html#/documents/", true},
      {"app://localhost/index.html#/documents?status=pending", true},
      {"app://localhost/index.html#/menu", true},
      {"app://localhost/index.html#/send-queue", true},
      {"app://localhost/index.html#/settings/admin/reports", true},
      {"app://localhost/index.html", true},
  };
  for (const auto& c : cases) EXPECT_EQ(worth_collecting_after_move_to(c.uri), c.worth) << c.uri;
}

TEST(CollectionTiming, ThePageIsNotHeldWhileKeysArrive) {
  constexpr std::int64_t kSecond = 1'000'000;
  struct Case {
    std::int64_t now;
    std::int64_t last_key;
    bool quiet;
  } cases[] = {
      {100 * kSecond, 0, true},
      // Between the keys of one code, however late a busy page takes them.
      {100 * kSecond, 100 * kSecond - 5'000, false},
      {100 * kSecond, 100 * kSecond - 400'000, false},
      // A worker's pause between two codes.
      {100 * kSecond, 100 * kSecond - kSecond, true},
      {100 * kSecond, 100 * kSecond - 10 * kSecond, true},
  };
  for (const auto& c : cases) EXPECT_EQ(keys_quiet(c.now, c.last_key), c.quiet) << c.now - c.last_key;
}

}  // namespace
