#include "shell/gtk/answer_watch.hpp"

#include <memory>
#include <optional>
#include <utility>

#include "shell/gtk/gobject.hpp"
#include "shell/page_time.hpp"

namespace varnoket::shell {
namespace {

// A spell is timed by ticks this often, each telling whether the host's loop
// was held meanwhile.
constexpr guint kTickEveryS = 1;

struct Watch {
  guint limit_s = 0;
  Overdue overdue;
  std::optional<gint64> began;
  PageTime had{gint64{kTickEveryS} * G_USEC_PER_SEC};
  guint timer = 0;

  ~Watch() { stop(); }
  void stop() {
    if (timer) g_source_remove(timer);
    timer = 0;
    began.reset();
  }
};

gboolean on_tick(gpointer data) {
  auto* watch = static_cast<Watch*>(data);
  const gint64 now = g_get_monotonic_time();
  if (!watch->had.tick(now)) {
    g_message("the host was busy for a while; the page's spell is timed again from now");
    return G_SOURCE_CONTINUE;
  }
  if (watch->had.had_us(now) < gint64{watch->limit_s} * G_USEC_PER_SEC) return G_SOURCE_CONTINUE;
  watch->timer = 0;
  watch->overdue(*watch->began);
  return G_SOURCE_REMOVE;
}

void on_responsive(WebKitWebView* view, GParamSpec*, gpointer data) {
  auto* watch = static_cast<Watch*>(data);
  const gint64 now = g_get_monotonic_time();
  if (webkit_web_view_get_is_web_process_responsive(view)) {
    if (!watch->began) return;
    // Every spell is logged: the longest honest ones are what the limit is
    // measured against.
    g_message("the page's web process answers again after %.1f s",
              double(now - *watch->began) / double(G_USEC_PER_SEC));
    watch->stop();
  } else if (!watch->began) {
    g_message("the page's web process has stopped answering");
    watch->began = now;
    watch->had.begin(now);
    watch->timer = g_timeout_add_seconds(kTickEveryS, &on_tick, watch);
  }
}

// A process that is gone has no spell left to time; the next one starts afresh.
void on_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
  static_cast<Watch*>(data)->stop();
}

}  // namespace

void watch_answers(WebKitWebView* view, guint limit_s, Overdue overdue) {
  auto watch = std::make_unique<Watch>();
  watch->limit_s = limit_s;
  watch->overdue = std::move(overdue);
  Watch* data = watch.get();
  g_signal_connect_data(view, "notify::is-web-process-responsive", G_CALLBACK(&on_responsive),
                        give_to_glib(std::move(watch)), &free_owned_closure<Watch>, GConnectFlags(0));
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(&on_terminated), data);
}

}  // namespace varnoket::shell
