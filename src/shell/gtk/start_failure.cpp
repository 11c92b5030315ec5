#include "shell/gtk/start_failure.hpp"

#include <gtk/gtk.h>

#include <cstdlib>
#include <iostream>

namespace varnoket::shell {

void fail_start(const std::string& text, const std::string& title) {
  std::cerr << text << std::endl;
  // Without a display (a service, CI) the line above is all there is.
  if (gtk_init_check(nullptr, nullptr)) {
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_CLOSE, "%s",
                                               "Не удалось запустить программу");
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", text.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
    gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
  }
  std::exit(101);
}

}  // namespace varnoket::shell
