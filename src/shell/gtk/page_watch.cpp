#include "shell/gtk/page_watch.hpp"

#include <memory>

#include "shell/gtk/gobject.hpp"

namespace varnoket::shell {
namespace {

// A page whose process dies again within this time after it was loaded
// again is not loaded a third time.
constexpr gint64 kAgainAtOnceUs = gint64{15} * G_USEC_PER_SEC;

constexpr const char* kStoppedText =
    "Страница программы перестала работать и не запускается снова.\n"
    "Закройте окно и откройте программу заново.";

struct Watch {
  GtkWidget* message = nullptr;
  gint64 reloaded_at = 0;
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

void on_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
  auto* watch = static_cast<Watch*>(data);
  // Only the host itself would end it on purpose.
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  const gint64 now = g_get_monotonic_time();
  if (watch->reloaded_at != 0 && now - watch->reloaded_at < kAgainAtOnceUs) {
    g_warning("the page's web process %s again at once; the window shows a message instead", reason_text(reason));
    gtk_widget_show_all(watch->message);
    return;
  }
  g_warning("the page's web process %s; loading the page again", reason_text(reason));
  watch->reloaded_at = now;
  webkit_web_view_reload(view);
}

GtkWidget* stopped_message() {
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  GtkWidget* label = gtk_label_new(kStoppedText);
  gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_CENTER);
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  gtk_widget_set_vexpand(label, TRUE);
  gtk_widget_set_margin_start(label, 24);
  gtk_widget_set_margin_end(label, 24);
  gtk_box_pack_start(GTK_BOX(box), label, TRUE, TRUE, 0);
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

GtkWidget* watch_page(WebKitWebView* view) {
  GtkWidget* overlay = gtk_overlay_new();
  gtk_container_add(GTK_CONTAINER(overlay), GTK_WIDGET(view));
  auto watch = std::make_unique<Watch>();
  watch->message = stopped_message();
  gtk_overlay_add_overlay(GTK_OVERLAY(overlay), watch->message);
  g_signal_connect_data(view, "web-process-terminated", G_CALLBACK(&on_terminated), give_to_glib(std::move(watch)),
                        &free_owned_closure<Watch>, GConnectFlags(0));
  return overlay;
}

}  // namespace varnoket::shell
