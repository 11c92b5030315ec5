#include <gtest/gtest.h>

#include "screen_marker.hpp"

namespace {

struct Released {
  int count = 0;
  void watch(JSCValue* marker) {
    g_object_weak_ref(
        G_OBJECT(marker), [](gpointer data, GObject*) { ++static_cast<Released*>(data)->count; }, this);
  }
};

// Each marker holds the page's script context: one kept per move into a
// document kept a context alive per document opened.
TEST(ScreenMarker, LetsGoOfTheLastMarkerOnEveryMove) {
  JSCContext* context = jsc_context_new();
  Released released;
  {
    ScreenMarker marker;
    int watched = 0;
    for (const bool watch_old : {false, true, false, false, true}) {
      JSCWeakValue* old = marker.move(context, watch_old);
      // The first move has no marker before it to watch.
      EXPECT_EQ(old != nullptr, watch_old && watched > 0) << watched;
      if (old) g_object_unref(old);
      released.watch(marker.held());
      ++watched;
      EXPECT_EQ(released.count, watched - 1);
    }
  }
  EXPECT_EQ(released.count, 5);
  g_object_unref(context);
}

}  // namespace
