#include "shell/gtk/ping_watch.hpp"

#include <memory>
#include <optional>
#include <utility>

#include "shell/gtk/gobject.hpp"
#include "shell/page_time.hpp"

namespace varnoket::shell {
namespace {

// Often enough that a spell is timed to within a few seconds, seldom enough
// to cost nothing: one empty script every few seconds.
constexpr guint kPingEveryS = 5;
// A spell this long is logged as it goes on, as the engine's are: the longest
// honest ones are what the limit is measured against.
constexpr gint64 kLoggedAfterUs = gint64{10} * G_USEC_PER_SEC;

struct Watch {
  WebKitWebView* view = nullptr;
  guint limit_s = 0;
  Overdue overdue;
  guint timer = 0;
  PageTime had{gint64{kPingEveryS} * G_USEC_PER_SEC};
  // Cancelled with the process it was asked of, or with the view.
  GObjectPtr<GCancellable> asking;
  std::optional<gint64> asked_at;
  bool logged = false;
  bool handed_on = false;

  ~Watch() {
    if (timer) g_source_remove(timer);
    forget();
  }
  void forget() {
    if (asking) g_cancellable_cancel(asking.get());
    asking.reset();
    asked_at.reset();
    logged = false;
    handed_on = false;
  }
};

// What an answer comes back to: the engine may answer a question after the
// watch, or the process it was asked of, is gone.
struct Question {
  std::weak_ptr<Watch> watch;
  GObjectPtr<GCancellable> asking;
};

void on_answer(GObject* view, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Question> question(static_cast<Question*>(data));
  GError* error = nullptr;
  GObjectPtr<JSCValue> value(webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error));
  g_clear_error(&error);
  const std::shared_ptr<Watch> watch = question->watch.lock();
  if (!watch || g_cancellable_is_cancelled(question->asking.get())) return;
  // An error is an answer too: a page between two loads has no script to run it.
  if (watch->logged) {
    g_message("the page answers the host's question again after %.1f s",
              double(g_get_monotonic_time() - *watch->asked_at) / double(G_USEC_PER_SEC));
  }
  watch->asking.reset();
  watch->asked_at.reset();
  watch->logged = false;
}

void ask(Watch& watch, const std::shared_ptr<Watch>& owner, gint64 now) {
  watch.forget();
  watch.asking.reset(g_cancellable_new());
  watch.asked_at = now;
  watch.had.begin(now);
  auto question =
      std::make_unique<Question>(Question{owner, GObjectPtr<GCancellable>(g_object_ref(watch.asking.get()))});
  webkit_web_view_evaluate_javascript(watch.view, "0", -1, nullptr, nullptr, watch.asking.get(), &on_answer,
                                      question.release());
}

gboolean on_tick(gpointer data) {
  const std::shared_ptr<Watch> watch = static_cast<std::weak_ptr<Watch>*>(data)->lock();
  if (!watch) return G_SOURCE_REMOVE;
  const gint64 now = g_get_monotonic_time();
  const bool on_time = watch->had.tick(now);
  if (!watch->asked_at) {
    ask(*watch, watch, now);
    return G_SOURCE_CONTINUE;
  }
  if (!on_time) {
    // The host's loop was held: the answer may be waiting behind this tick,
    // and the page is not to blame for the wait.
    g_message("the host was busy for a while; asking the page again");
    ask(*watch, watch, now);
    return G_SOURCE_CONTINUE;
  }
  const gint64 waited = watch->had.had_us(now);
  if (!watch->logged && waited >= kLoggedAfterUs) {
    g_message("the page has not answered the host's question for %.0f s", double(waited) / double(G_USEC_PER_SEC));
    watch->logged = true;
  }
  if (!watch->handed_on && waited >= gint64{watch->limit_s} * G_USEC_PER_SEC) {
    watch->handed_on = true;
    watch->overdue(*watch->asked_at);
  }
  return G_SOURCE_CONTINUE;
}

// A process that is gone owes no answer; the next one is asked afresh.
void on_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
  (*static_cast<std::shared_ptr<Watch>*>(data))->forget();
}

}  // namespace

void watch_pings(WebKitWebView* view, guint limit_s, Overdue overdue) {
  auto watch = std::make_shared<Watch>();
  watch->view = view;
  watch->limit_s = limit_s;
  watch->overdue = std::move(overdue);
  watch->timer = g_timeout_add_seconds_full(G_PRIORITY_DEFAULT, kPingEveryS, &on_tick,
                                            give_to_glib(std::make_unique<std::weak_ptr<Watch>>(watch)),
                                            &free_owned<std::weak_ptr<Watch>>);
  // The watch goes with the view: its question is cancelled then.
  g_signal_connect_data(view, "web-process-terminated", G_CALLBACK(&on_terminated),
                        give_to_glib(std::make_unique<std::shared_ptr<Watch>>(std::move(watch))),
                        &free_owned_closure<std::shared_ptr<Watch>>, GConnectFlags(0));
}

}  // namespace varnoket::shell
