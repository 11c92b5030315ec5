#include <gtest/gtest.h>

#include "shell/page_recovery.hpp"

namespace varnoket::shell {
namespace {

constexpr gint64 kS = G_USEC_PER_SEC;

TEST(PageRecovery, LoadsAgainUnlessTheTroubleCameWithTheLastLoad) {
  const std::optional<PageReload> never;
  const PageReload loading;
  const PageReload loaded{1000 * kS};
  struct Case {
    const char* name;
    PageTrouble trouble;
    gint64 began;
    std::optional<PageReload> reload;
    PageStep want;
  } cases[] = {
      {"first death", PageTrouble::died, 1000 * kS, never, PageStep::reload},
      {"first spell without answers", PageTrouble::unanswered, 1000 * kS, never, PageStep::reload_told},
      {"death long after the last load", PageTrouble::died, 1100 * kS, loaded, PageStep::reload},
      {"spell long after the last load", PageTrouble::unanswered, 1100 * kS, loaded, PageStep::reload_told},
      {"death at once after a load", PageTrouble::died, 1005 * kS, loaded, PageStep::show_stopped},
      {"spell at once after a load", PageTrouble::unanswered, 1005 * kS, loaded, PageStep::show_stopped},
      // The host gives up on a spell long after it began; when it began is
      // what tells a page that hangs as it loads.
      {"spell that began at once and was ended later", PageTrouble::unanswered, 1010 * kS, loaded,
       PageStep::show_stopped},
      {"death just past the first moments", PageTrouble::died, 1016 * kS, loaded, PageStep::reload},
      // However long a busy computer takes to load it, a page that never
      // came up again is not loaded once more.
      {"death while loading again", PageTrouble::died, 1200 * kS, loading, PageStep::show_stopped},
      {"spell while loading again", PageTrouble::unanswered, 1200 * kS, loading, PageStep::show_stopped},
  };
  for (const auto& c : cases) EXPECT_EQ(next_step(c.trouble, c.began, c.reload, {}), c.want) << c.name;
}

// Trouble that comes back some while after each load passes the rule of
// trouble at once: the recoveries themselves are counted.
TEST(PageRecovery, GivesUpAfterTheMostRecoveriesWithinTheWindow) {
  const PageReload loaded{1000 * kS};
  const gint64 minute = 60 * kS;
  struct Case {
    const char* name;
    std::vector<gint64> recovered;
    gint64 began;
    PageStep want;
  } cases[] = {
      {"third trouble in ten minutes", {1000 * kS - 2 * minute, 1000 * kS}, 1000 * kS + minute, PageStep::reload},
      {"fourth trouble in ten minutes",
       {1000 * kS - 4 * minute, 1000 * kS - 2 * minute, 1000 * kS},
       1000 * kS + minute,
       PageStep::show_given_up},
      // A hang every minute and a quarter: ended after the limit, loaded again.
      {"a hang every 75 s, the fourth",
       {1000 * kS - 150 * kS, 1000 * kS - 75 * kS, 1000 * kS},
       1075 * kS,
       PageStep::show_given_up},
      {"three recoveries, the first over ten minutes ago",
       {1000 * kS - 11 * minute, 1000 * kS - 2 * minute, 1000 * kS},
       1000 * kS + minute,
       PageStep::reload},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(next_step(PageTrouble::died, c.began, loaded, c.recovered), c.want) << c.name;
  }
}

TEST(PageRecovery, RemembersOnlyTheRecoveriesThatStillCount) {
  std::vector<gint64> recovered;
  for (gint64 at : {0LL, 300LL, 590LL, 700LL, 1300LL}) remember_recovery(recovered, at * kS);
  EXPECT_EQ(recovered, (std::vector<gint64>{1300 * kS}));
  remember_recovery(recovered, 1400 * kS);
  EXPECT_EQ(recovered, (std::vector<gint64>{1300 * kS, 1400 * kS}));
}

}  // namespace
}  // namespace varnoket::shell
