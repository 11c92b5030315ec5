#include "shell/gtk/page_watch.hpp"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shell/gtk/answer_watch.hpp"
#include "shell/gtk/gobject.hpp"
#include "shell/gtk/ping_watch.hpp"
#include "shell/page_recovery.hpp"

namespace varnoket::shell {
namespace {

using UserScriptPtr = GHolder<WebKitUserScript, webkit_user_script_unref>;

constexpr const char* kStoppedText = "Страница программы перестала работать и не запускается снова.";
constexpr const char* kGivenUpText =
    "Страница программы перестала работать несколько раз подряд, и окно больше не запускает ее снова.";
// What is kept is what the page wrote through before it stopped; a demo
// lives in the page alone and begins anew.
constexpr const char* kKeptText =
    "Сохраненная работа на месте: после нового запуска документы откроются с тем, что уже отсканировано "
    "(кроме демо-режима). То, что сканировали, пока окно не работало, отсканируйте заново.";
constexpr const char* kToDoText = "Закройте окно и откройте программу заново.";

// Read by the page as it starts: after any recovery it brings the worker back
// to where the work was and tells them what happened and what was kept.
constexpr const char* kDiedScript = "Object.defineProperty(window, '__VARNOKET_RECOVERED__', { value: 'died' })";
constexpr const char* kUnansweredScript =
    "Object.defineProperty(window, '__VARNOKET_RECOVERED__', { value: 'unanswered' })";

// Names this run of the program to every load of its page: what a page kept
// for coming back after trouble belongs to the run that kept it, and a later
// start, whose page may die before it has forgotten it, never takes it.
void mark_program_run(WebKitWebView* view) {
  GCharPtr run(g_uuid_string_random());
  const std::string script =
      std::string("Object.defineProperty(window, '__VARNOKET_RUN__', { value: '") + run.get() + "' })";
  UserScriptPtr mark(webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                            WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
  webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(view), mark.get());
}

struct Watch {
  WebKitWebView* view = nullptr;
  GtkWidget* message = nullptr;
  GtkWidget* message_text = nullptr;
  std::optional<PageReload> reload;
  std::vector<gint64> recovered;
  // Chosen when the host ends a process that does not answer, carried out
  // once the engine reports it ended.
  std::optional<PageStep> ending;
  // In the view's scripts only for the load that follows such an end.
  UserScriptPtr restarted_mark;
};

const char* reason_text(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED:
      return "crashed";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
      return "exceeded its memory limit";
    default:
      return "was ended";
  }
}

void mark_next_load(Watch& watch, PageStep step) {
  if (watch.restarted_mark) return;
  const char* script = step == PageStep::reload_told ? kUnansweredScript : kDiedScript;
  watch.restarted_mark.reset(webkit_user_script_new(script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
  webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(watch.view),
                                         watch.restarted_mark.get());
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* watch = static_cast<Watch*>(data);
  if (event != WEBKIT_LOAD_FINISHED) return;
  if (watch->reload && !watch->reload->loaded_us) watch->reload->loaded_us = g_get_monotonic_time();
  if (!watch->restarted_mark) return;
  webkit_user_content_manager_remove_script(webkit_web_view_get_user_content_manager(view),
                                            watch->restarted_mark.get());
  watch->restarted_mark.reset();
}

void on_overdue(Watch& watch, guint limit_s, gint64 began) {
  // Both watches may give up on the same spell.
  if (watch.ending) return;
  const PageStep step = next_step(PageTrouble::unanswered, began, watch.reload, watch.recovered);
  if (step == PageStep::show_stopped) {
    g_warning(
        "the page's web process has not answered for %u s, again at once after the page was loaded again; "
        "ending it, the window shows a message instead",
        limit_s);
  } else if (step == PageStep::show_given_up) {
    g_warning(
        "the page's web process has not answered for %u s, after %d recoveries within %d minutes; "
        "ending it, the window shows a message instead",
        limit_s, kMostRecoveries, int(kRecoveriesWindowUs / G_USEC_PER_SEC / 60));
  } else {
    g_warning("the page's web process has not answered for %u s; ending it and loading the page again", limit_s);
  }
  watch.ending = step;
  webkit_web_view_terminate_web_process(watch.view);
}

// In the dead page's place. It is kept out of the window's first showing, and
// a show of it with its children would skip it for that very reason.
void show_message(Watch& watch, const char* what) {
  const std::string text = std::string(what) + "\n" + kKeptText + "\n" + kToDoText;
  gtk_label_set_text(GTK_LABEL(watch.message_text), text.c_str());
  gtk_widget_show(watch.message);
}

void on_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
  auto* watch = static_cast<Watch*>(data);
  const gint64 now = g_get_monotonic_time();
  PageStep step;
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API && watch->ending) {
    step = *std::exchange(watch->ending, std::nullopt);
  } else {
    step = next_step(PageTrouble::died, now, watch->reload, watch->recovered);
    if (step == PageStep::show_stopped) {
      g_warning("the page's web process %s again at once; the window shows a message instead", reason_text(reason));
    } else if (step == PageStep::show_given_up) {
      g_warning("the page's web process %s, after %d recoveries within %d minutes; the window shows a message instead",
                reason_text(reason), kMostRecoveries, int(kRecoveriesWindowUs / G_USEC_PER_SEC / 60));
    } else {
      g_warning("the page's web process %s; loading the page again", reason_text(reason));
    }
  }
  if (step == PageStep::show_stopped || step == PageStep::show_given_up) {
    show_message(*watch, step == PageStep::show_stopped ? kStoppedText : kGivenUpText);
    return;
  }
  mark_next_load(*watch, step);
  watch->reload = PageReload{};
  remember_recovery(watch->recovered, now);
  webkit_web_view_reload(view);
}

GtkWidget* stopped_message(GtkWidget*& label) {
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  label = gtk_label_new(nullptr);
  gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_CENTER);
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  gtk_widget_set_vexpand(label, TRUE);
  gtk_widget_set_margin_start(label, 24);
  gtk_widget_set_margin_end(label, 24);
  gtk_box_pack_start(GTK_BOX(box), label, TRUE, TRUE, 0);
  gtk_widget_show(label);
  // Opaque, so the dead frame under it does not show through.
  GObjectPtr<GtkCssProvider> css(gtk_css_provider_new());
  gtk_css_provider_load_from_data(css.get(), "box { background-color: #ffffff; color: #1f1f1f; font-size: 16px; }", -1,
                                  nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(box), GTK_STYLE_PROVIDER(css.get()),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  gtk_widget_set_no_show_all(box, TRUE);
  return box;
}

}  // namespace

GtkWidget* watch_page(WebKitWebView* view, guint unanswered_limit_s) {
  GtkWidget* overlay = gtk_overlay_new();
  gtk_container_add(GTK_CONTAINER(overlay), GTK_WIDGET(view));
  auto watch = std::make_unique<Watch>();
  watch->view = view;
  watch->message = stopped_message(watch->message_text);
  gtk_overlay_add_overlay(GTK_OVERLAY(overlay), watch->message);
  mark_program_run(view);
  Watch* data = watch.get();
  g_signal_connect(view, "load-changed", G_CALLBACK(&on_load_changed), data);
  const Overdue overdue = [data, unanswered_limit_s](gint64 began) { on_overdue(*data, unanswered_limit_s, began); };
  watch_answers(view, unanswered_limit_s, overdue);
  watch_pings(view, unanswered_limit_s, overdue);
  g_signal_connect_data(view, "web-process-terminated", G_CALLBACK(&on_terminated), give_to_glib(std::move(watch)),
                        &free_owned_closure<Watch>, GConnectFlags(0));
  return overlay;
}

}  // namespace varnoket::shell
