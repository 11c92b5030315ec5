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
// marking every live object and sweeping: after leaving a large document
// little is live and the pause is short, but in a 5,000-position document
// it is 20 ms and more, over a frame, and a scanner's keys wait behind it.
// So nothing is brought on by a move into a document, which leaves only a
// list or a menu behind; what an earlier screen left is collected when the
// worker leaves the document. The engine's own full collection marks on its
// collector threads beside the page and sweeps in short slices. Its public
// hint (JSGarbageCollect) counts a tenth of the heap as abandoned and brings
// that collection's timer nearer: one hint leaves an idle list holding the
// left screen for minutes, and a burst of them at once brings the collection
// no nearer than twenty seconds; a steady series of them brings it within
// seconds.
//
// How near a hint brings the collection also depends on how long the last
// full collection took and how little it freed: on a busy computer a series
// of forty left the screen in memory for over a minute. So the hints go on
// until the engine has collected. An object the page never sees is held from
// one screen change to the next and then let go; it is gone once a
// collection has taken what was old at the change, the left screen with it.
//
// In some runs of the program the engine's full collection never comes
// again, hints or not, while it still collects the young objects: every
// 5,000-position document scanned and left then stayed, about 17 MiB each,
// over 100 MiB after six. Which runs do is settled early in the run, about
// half of them. So a screen still held when the hints have had their time is
// collected by the page itself then, on its own thread, in one pause, once
// no key has come for a while: never between a code's keys.

#include <dlfcn.h>
#include <malloc.h>

#include "collection_timing.hpp"
#include "screen_marker.hpp"
#include "web_process.hpp"

#include <JavaScriptCore/JavaScript.h>

namespace {

// Long enough for the new screen to have rendered and the old one to be gone.
constexpr guint kSettleMs = 1000;

// Hints closer together bring the engine's timer in sooner: measured after
// leaving a 1,000-position workplace, one every twentieth of a second had the
// collection 6 to 10 seconds later, and 6 to 11 with a busy process on every
// core, where one every quarter of a second needed 17 on a quiet computer.
constexpr guint kHintEveryMs = 50;
// Longer than the engine usually takes when it does collect (6-11 s of
// hints); where it is slower, on a busy computer, the page collects then,
// or once its keys have been quiet.
constexpr int kMostHints = 15000 / kHintEveryMs;

// When the page last had a key, from a listener of its own (in a script
// world apart from the page's). The web process serves one page.
gint64 last_key_at = 0;

// The engine sweeps what it collected in slices after the collection; what
// that frees in the C library's allocator is given back once it is done.
constexpr guint kSweptMs = 2000;

struct PageWatch {
  WebKitWebPage* page = nullptr;
  guint timer = 0;
  int hints = 0;
  ScreenMarker marker;
  // The marker of the screen change being waited on, let go at it.
  JSCWeakValue* let_go = nullptr;
};

void stop_timer(PageWatch* watch) {
  if (watch->timer) g_source_remove(watch->timer);
  watch->timer = 0;
}

void forget_let_go(PageWatch* watch) {
  if (!watch->let_go) return;
  g_signal_handlers_disconnect_by_data(watch->let_go, watch);
  g_clear_object(&watch->let_go);
}

// The engine's own full collection, made at once. Not among its public
// calls; an engine without it leaves the screen to its own collection.
void collect_now(JSGlobalContextRef context) {
  using Collect = void (*)(JSContextRef);
  static const auto collect = reinterpret_cast<Collect>(dlsym(RTLD_DEFAULT, "JSSynchronousGarbageCollectForDebugging"));
  if (collect) collect(context);
}

gboolean give_back_freed(gpointer data) {
  auto* watch = static_cast<PageWatch*>(data);
  watch->timer = 0;
  forget_let_go(watch);
  // What the freed objects held in the C library's allocator stays inside its
  // heaps until it is asked to give free pages back: about 1.5 MiB after a
  // large document.
  malloc_trim(0);
  return G_SOURCE_REMOVE;
}

gboolean hint(gpointer data) {
  auto* watch = static_cast<PageWatch*>(data);
  watch->timer = 0;
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  // The script API of this engine generation has no collection call; the
  // C API needs the frame's global context.
  JSGlobalContextRef context = webkit_frame_get_javascript_global_context(webkit_web_page_get_main_frame(watch->page));
  G_GNUC_END_IGNORE_DEPRECATIONS
  if (!context) return give_back_freed(watch);
  if (++watch->hints < kMostHints || !keys_quiet(g_get_monotonic_time(), last_key_at)) {
    JSGarbageCollect(context);
    watch->timer = g_timeout_add(kHintEveryMs, &hint, watch);
    return G_SOURCE_REMOVE;
  }
  collect_now(context);
  // The marker's clearing inside the collection has set the giving back.
  return watch->timer ? G_SOURCE_REMOVE : give_back_freed(watch);
}

// Comes from inside the engine's collection: only the timers are touched
// here, the marker is dropped later.
void on_collected(JSCWeakValue*, gpointer data) {
  auto* watch = static_cast<PageWatch*>(data);
  stop_timer(watch);
  watch->timer = g_timeout_add(kSweptMs, &give_back_freed, watch);
}

// The page's address changes with every screen (the router's history), and
// only then: the hints start again on each change so a quick run of screens
// gets one collection at the end. A move into a document stops them, and
// the next move out brings on one collection of all that was left.
void on_uri_changed(WebKitWebPage* page, GParamSpec*, gpointer data) {
  auto* watch = static_cast<PageWatch*>(data);
  stop_timer(watch);
  watch->hints = 0;
  forget_let_go(watch);
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  g_autoptr(JSCContext) context = webkit_frame_get_js_context(webkit_web_page_get_main_frame(page));
  G_GNUC_END_IGNORE_DEPRECATIONS
  // The page's first address has no screen before it to collect.
  watch->let_go = watch->marker.move(context, worth_collecting_after_move_to(webkit_web_page_get_uri(page)));
  if (!watch->let_go) return;
  g_signal_connect(watch->let_go, "cleared", G_CALLBACK(&on_collected), watch);
  watch->timer = g_timeout_add(kSettleMs, &hint, watch);
}

void heard_key(gpointer) { last_key_at = g_get_monotonic_time(); }

// Each time the page's window is new, the listener goes on it again.
void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage*, WebKitFrame* frame, gpointer) {
  if (!webkit_frame_is_main_frame(frame)) return;
  g_autoptr(JSCContext) context = webkit_frame_get_js_context_for_script_world(frame, world);
  g_autoptr(JSCValue) heard =
      jsc_value_new_function(context, "heard", G_CALLBACK(&heard_key), nullptr, nullptr, G_TYPE_NONE, 0);
  // On the window, before any of the page's own listeners can stop a key.
  g_autoptr(JSCValue) window = jsc_context_get_global_object(context);
  g_autoptr(JSCValue) added = jsc_value_object_invoke_method(window, "addEventListener", G_TYPE_STRING, "keydown",
                                                             JSC_TYPE_VALUE, heard, G_TYPE_BOOLEAN, TRUE, G_TYPE_NONE);
}

void forget_page(gpointer data) {
  auto* watch = static_cast<PageWatch*>(data);
  stop_timer(watch);
  forget_let_go(watch);
  delete watch;
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  auto* watch = new PageWatch();
  watch->page = page;
  // Goes with the page, and takes pending hints with it.
  g_object_set_data_full(G_OBJECT(page), "varnoket-collect-after-navigation", watch, &forget_page);
  g_signal_connect(page, "notify::uri", G_CALLBACK(&on_uri_changed), watch);
}

}  // namespace

void collect_after_navigation(WebKitWebExtension* extension) {
  g_signal_connect(extension, "page-created", G_CALLBACK(&on_page_created), nullptr);
  // Kept for the life of the process.
  WebKitScriptWorld* world = webkit_script_world_new();
  g_signal_connect(world, "window-object-cleared", G_CALLBACK(&on_window_object_cleared), nullptr);
}
