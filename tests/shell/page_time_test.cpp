#include <gtest/gtest.h>

#include <vector>

#include "shell/page_time.hpp"

namespace varnoket::shell {
namespace {

constexpr gint64 kS = G_USEC_PER_SEC;

// A wait that begins at 0 with ticks due every 5 s: what the page has had of
// it at the last tick, and which ticks came late.
TEST(PageTime, CountsOnlyTheTimeBetweenTicksThatCameWhenDue) {
  struct Case {
    const char* name;
    std::vector<gint64> ticks_s;
    gint64 had_s;
    std::vector<bool> on_time;
  } cases[] = {
      {"a page that does not answer, ticks on time",
       {5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60},
       60,
       std::vector<bool>(12, true)},
      {"ticks a few seconds behind on a busy computer", {5, 12, 19, 26, 33}, 33, {true, true, true, true, true}},
      // The host's loop held by a native command for 75 s: its first tick
      // after comes late, and the page's answer is still in the queue.
      {"the loop held at the second tick", {5, 81}, 0, {true, false}},
      {"held, then a page that does not answer",
       {5, 81, 86, 91, 96, 101, 106, 111, 116, 121, 126, 131, 136, 141},
       60,
       {true, false, true, true, true, true, true, true, true, true, true, true, true, true}},
      {"held twice", {5, 30, 35, 60, 65}, 5, {true, false, true, false, true}},
      {"just inside the slack", {10}, 10, {true}},
      {"just past the slack", {11}, 0, {false}},
  };
  for (const auto& c : cases) {
    PageTime time(5 * kS);
    time.begin(0);
    std::vector<bool> on_time;
    for (gint64 at : c.ticks_s) on_time.push_back(time.tick(at * kS));
    EXPECT_EQ(on_time, c.on_time) << c.name;
    EXPECT_EQ(time.had_us(c.ticks_s.back() * kS), c.had_s * kS) << c.name;
  }
}

TEST(PageTime, AWaitBegunAgainCountsFromThen) {
  PageTime time(1 * kS);
  time.begin(100 * kS);
  EXPECT_TRUE(time.tick(101 * kS));
  time.begin(200 * kS);
  // Due a second after the new beginning, not after the old last tick.
  EXPECT_TRUE(time.tick(201 * kS));
  EXPECT_EQ(time.had_us(201 * kS), 1 * kS);
}

}  // namespace
}  // namespace varnoket::shell
