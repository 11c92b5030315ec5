// Runs in the engine's web process. When the page has moved to another screen
// and settled there, the engine is brought to collect what the left screen
// held, and the C library's allocator returns what that freed.
//
// The page is one document for the whole day: leaving a screen (a 5,000-
// position workplace above all) drops its objects, but the engine starts a
// full collection only after the page has allocated enough since the last
// one, and an idle list allocates next to nothing. Until then the dropped
// screen stays in memory, with the allocator pages it holds, often for
// minutes.
//
// A collection forced there and then holds the page for the whole of it,
// marking and sweeping: 20 ms and more after a 5,000-position document, over
// a frame, and a scanner's keys wait behind it. The engine's own full
// collection marks on its collector threads beside the page and sweeps in
// short slices. Its public hint (JSGarbageCollect) counts a tenth of the heap
// as abandoned and brings that collection's timer nearer: one hint leaves an
// idle list holding the left screen for minutes, and a burst of them at once
// brings the collection no nearer than twenty seconds. A hint every quarter
// of a second brought it within about seven, with the page's longest pause
// under a frame (measured on a left 5,000-position workplace).

#include <malloc.h>

#include "web_process.hpp"

#include <JavaScriptCore/JavaScript.h>

namespace {

// Long enough for the new screen to have rendered and the old one to be gone.
constexpr guint kSettleMs = 1000;

constexpr guint kHintEveryMs = 250;
constexpr int kHints = 40;

struct PageWatch {
  WebKitWebPage* page;
  guint timer = 0;
  int hints = 0;
};

gboolean hint(gpointer data) {
  auto* watch = static_cast<PageWatch*>(data);
  watch->timer = 0;
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  // The script API of this engine generation has no collection call; the
  // C API needs the frame's global context.
  JSGlobalContextRef context = webkit_frame_get_javascript_global_context(webkit_web_page_get_main_frame(watch->page));
  G_GNUC_END_IGNORE_DEPRECATIONS
  if (context) JSGarbageCollect(context);
  if (++watch->hints < kHints) {
    watch->timer = g_timeout_add(kHintEveryMs, &hint, watch);
    return G_SOURCE_REMOVE;
  }
  // What the freed objects held in the C library's allocator stays inside its
  // heaps until it is asked to give free pages back: about 1.5 MiB after a
  // large document.
  malloc_trim(0);
  return G_SOURCE_REMOVE;
}

// The page's address changes with every screen (the router's history), and
// only then: the hints start again on each change so a quick run of screens
// gets one collection at the end.
void on_uri_changed(WebKitWebPage*, GParamSpec*, gpointer data) {
  auto* watch = static_cast<PageWatch*>(data);
  if (watch->timer) g_source_remove(watch->timer);
  watch->hints = 0;
  watch->timer = g_timeout_add(kSettleMs, &hint, watch);
}

void forget_page(gpointer data) {
  auto* watch = static_cast<PageWatch*>(data);
  if (watch->timer) g_source_remove(watch->timer);
  delete watch;
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  auto* watch = new PageWatch{page};
  // Goes with the page, and takes pending hints with it.
  g_object_set_data_full(G_OBJECT(page), "varnoket-collect-after-navigation", watch, &forget_page);
  g_signal_connect(page, "notify::uri", G_CALLBACK(&on_uri_changed), watch);
}

}  // namespace

void collect_after_navigation(WebKitWebExtension* extension) {
  g_signal_connect(extension, "page-created", G_CALLBACK(&on_page_created), nullptr);
}
