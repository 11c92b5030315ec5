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
  for (const auto& c : cases) EXPECT_EQ(next_step(c.trouble, c.began, c.reload), c.want) << c.name;
}

}  // namespace
}  // namespace varnoket::shell
