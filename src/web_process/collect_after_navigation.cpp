// Runs in the engine's web process. When the page has moved to another screen
// and settled there, the script heap gets a full collection and the C
// library's allocator returns what that freed.
//
// The page is one document for the whole day: leaving a screen (a 5,000-
// position workplace above all) drops its objects, but the engine starts a
// full collection only after the page has allocated enough since the last
// one, and an idle list allocates next to nothing. Until then the dropped
// screen stays in memory, with the allocator pages it holds, often for
// minutes. The engine's public call for this (JSGarbageCollect) only hints,
// and in two runs of three nothing came of the hint while the list stood
// idle.
//
// The collection holds the page: 20 to over 100 ms of the web process's
// main thread after a 5,000-position document, several frames. Keys that
// arrive meanwhile wait, and a scanner's code reaches the screen that much
// later; so it waits until the keyboard has been quiet for a while.

#include <dlfcn.h>
#include <malloc.h>

#include "web_process.hpp"

#include <JavaScriptCore/JavaScript.h>

namespace {

// Long enough for the new screen to have rendered and the old one to be gone;
// short enough that the worker has rarely started on the new screen yet.
constexpr guint kSettleMs = 1000;

// A worker scanning a document types a code every second or two; a pause
// longer than that is a pause in the work.
constexpr gint64 kQuietKeysUs = 2 * G_USEC_PER_SEC;

// When the page last had a key, from a listener of its own (its script world
// apart from the page's). The web process serves one page of the program.
gint64 last_key_at = 0;

using Collect = void (*)(JSContextRef);

// A full collection there and then. The engine exports it for its own tools
// and has kept it for years; if a later engine drops it, the public hint
// stands in.
Collect full_collection = &JSGarbageCollect;

struct PageWatch {
  WebKitWebPage* page;
  guint timer = 0;
};

gboolean collect(gpointer data) {
  auto* watch = static_cast<PageWatch*>(data);
  watch->timer = 0;
  const gint64 quiet = g_get_monotonic_time() - last_key_at;
  if (quiet < kQuietKeysUs) {
    watch->timer = g_timeout_add(static_cast<guint>((kQuietKeysUs - quiet) / 1000) + 1, &collect, watch);
    return G_SOURCE_REMOVE;
  }
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  // The script API of this engine generation has no collection call; the
  // C API needs the frame's global context.
  JSGlobalContextRef context = webkit_frame_get_javascript_global_context(webkit_web_page_get_main_frame(watch->page));
  G_GNUC_END_IGNORE_DEPRECATIONS
  if (context) full_collection(context);
  // What the freed objects held in the C library's allocator stays inside its
  // heaps until it is asked to give free pages back: about 1.5 MiB after a
  // large document.
  malloc_trim(0);
  return G_SOURCE_REMOVE;
}

// The page's address changes with every screen (the router's history), and
// only then: the timer restarts on each change so a quick run of screens
// gets one collection at the end.
void on_uri_changed(WebKitWebPage*, GParamSpec*, gpointer data) {
  auto* watch = static_cast<PageWatch*>(data);
  if (watch->timer) g_source_remove(watch->timer);
  watch->timer = g_timeout_add(kSettleMs, &collect, watch);
}

void heard_key(gpointer) { last_key_at = g_get_monotonic_time(); }

// Each time the page's document is new, the listener goes on it again.
void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage*, WebKitFrame* frame, gpointer) {
  if (!webkit_frame_is_main_frame(frame)) return;
  g_autoptr(JSCContext) context = webkit_frame_get_js_context_for_script_world(frame, world);
  g_autoptr(JSCValue) heard =
      jsc_value_new_function(context, "heard", G_CALLBACK(&heard_key), nullptr, nullptr, G_TYPE_NONE, 0);
  g_autoptr(JSCValue) document = jsc_context_get_value(context, "document");
  g_autoptr(JSCValue) added = jsc_value_object_invoke_method(document, "addEventListener", G_TYPE_STRING, "keydown",
                                                             JSC_TYPE_VALUE, heard, G_TYPE_BOOLEAN, TRUE, G_TYPE_NONE);
}

void forget_page(gpointer data) {
  auto* watch = static_cast<PageWatch*>(data);
  if (watch->timer) g_source_remove(watch->timer);
  delete watch;
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  auto* watch = new PageWatch{page};
  // Goes with the page, and takes a pending collection with it.
  g_object_set_data_full(G_OBJECT(page), "varnoket-collect-after-navigation", watch, &forget_page);
  g_signal_connect(page, "notify::uri", G_CALLBACK(&on_uri_changed), watch);
}

}  // namespace

void collect_after_navigation(WebKitWebExtension* extension) {
  if (void* exported = dlsym(RTLD_DEFAULT, "JSSynchronousGarbageCollectForDebugging"))
    full_collection = reinterpret_cast<Collect>(exported);
  g_signal_connect(extension, "page-created", G_CALLBACK(&on_page_created), nullptr);
  // Kept for the life of the process.
  WebKitScriptWorld* world = webkit_script_world_new();
  g_signal_connect(world, "window-object-cleared", G_CALLBACK(&on_window_object_cleared), nullptr);
}
