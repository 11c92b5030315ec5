#pragma once
// An application window: a GTK window around one web view of the shared
// web context, showing the application's own page with the bridge and the
// page scripts in it.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/gtk/bridge_dispatch.hpp"
#include "shell/shell.hpp"

namespace varnoket::shell {

struct PageSetup {
  WebKitWebContext* context = nullptr;
  // Placed in the page before its own scripts, in this order.
  std::vector<std::string> scripts;
  const BridgeDispatch* bridge = nullptr;
  bool automation = false;
};

class MainWindow final : public Window {
 public:
  // Opens the window of spec on its page; closed runs once the window is
  // gone.
  static std::unique_ptr<MainWindow> open(const WindowSpec& spec, const PageSetup& page, std::function<void()> closed);

  MainWindow(GtkWidget* window, WebKitWebView* view) : window_(window), view_(view) {}
  void unminimize() override { gtk_window_deiconify(GTK_WINDOW(window_)); }
  void show() override { gtk_widget_show(window_); }
  void set_focus() override { gtk_window_present(GTK_WINDOW(window_)); }
  void run_script(const std::string& script) override;
  WebKitWebView* view() const { return view_; }

 private:
  // GTK owns both: they end when the window is closed.
  GtkWidget* window_;
  WebKitWebView* view_;
};

}  // namespace varnoket::shell
