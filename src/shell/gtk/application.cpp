/*
 * Takes the application from start-up to the end of the process on one GTK main loop. run() stores
 * the context, lets the plugins set themselves up, then makes the web context, the dispatcher and
 * last the windows, which need both. Each closing window lowers open_windows; at zero the loop
 * ends, the plugins' exit handlers run and the process exits.
 */
#include "shell/gtk/application.hpp"

#include <gtk/gtk.h>

#include <cstdlib>
#include <map>

#include "shell/gtk/bridge_dispatch.hpp"
#include "shell/gtk/gobject.hpp"
#include "shell/gtk/main_window.hpp"
#include "shell/gtk/start_failure.hpp"
#include "shell/gtk/web_context.hpp"

namespace varnoket::shell {

struct Builder::State final : Shell {
  std::vector<std::unique_ptr<Plugin>> plugins;
  InvokeHandler handler;
  std::vector<std::string> host_scripts;
  bool automation = false;
  Context ctx;
  GObjectPtr<WebKitWebContext> web_context;
  std::map<std::string, std::unique_ptr<MainWindow>, std::less<>> windows;
  int open_windows = 0;

  const Context& context() const override { return ctx; }

  Window* window(std::string_view label) override {
    auto it = windows.find(label);
    return it == windows.end() ? nullptr : it->second.get();
  }

  // The null context is the default one: on the thread that runs the main loop, fn runs before
  // post returns; from another thread it is queued for the loop. The heap copy is freed after its
  // single run.
  void post(std::function<void()> fn) override {
    using Task = std::function<void()>;
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          (*static_cast<Task*>(data))();
          return G_SOURCE_REMOVE;
        },
        give_to_glib(std::make_unique<Task>(std::move(fn))), &free_owned<Task>);
  }

  void run_exit_handlers() {
    for (auto& p : plugins) p->on_exit();
  }

  [[noreturn]] void exit_now(int status) override {
    run_exit_handlers();
    std::exit(status);
  }

  [[noreturn]] void fail_start(const std::string& text) {
    // The shell:: prefix is needed: unqualified, the name would find this one-argument member.
    shell::fail_start(text, ctx.windows.empty() ? ctx.product_name : ctx.windows.front().title);
  }

  void create_web_context() {
    auto made = make_web_context(ctx.identifier, ctx.assets);
    if (!made) fail_start(made.error());
    web_context = std::move(made).value();
    for (auto& p : plugins) p->on_web_context(web_context.get());
    if (automation) {
      shell::allow_automation(web_context.get(), ctx.product_name, [this]() -> WebKitWebView* {
        return windows.empty() ? nullptr : windows.begin()->second->view();
      });
    }
  }

  void create_windows(const BridgeDispatch& bridge) {
    PageSetup page{web_context.get(), {}, &bridge, automation};
    for (auto& p : plugins) page.scripts.push_back(p->page_script());
    page.scripts.insert(page.scripts.end(), host_scripts.begin(), host_scripts.end());
    for (const auto& spec : ctx.windows) {
      // Counted before the window opens, so its closed callback finds it included: with two
      // windows the closes take the count from 2 to 1 to 0, and only the second ends the loop.
      ++open_windows;
      windows[spec.label] = MainWindow::open(spec, page, [this] {
        if (--open_windows == 0) gtk_main_quit();
      });
    }
  }
};

Builder::Builder() : state_(std::make_unique<State>()) {}
Builder::~Builder() = default;

Builder& Builder::plugin(std::unique_ptr<Plugin> plugin) {
  state_->plugins.push_back(std::move(plugin));
  return *this;
}

Builder& Builder::invoke_handler(InvokeHandler handler) {
  state_->handler = std::move(handler);
  return *this;
}

Builder& Builder::page_script(std::string script) {
  state_->host_scripts.push_back(std::move(script));
  return *this;
}

Builder& Builder::allow_automation(bool allow) {
  state_->automation = allow;
  return *this;
}

void Builder::run(Context context, int argc, char** argv) {
  State& s = *state_;
  s.ctx = std::move(context);
  if (!gtk_init_check(&argc, &argv)) s.fail_start("cannot start the event loop: no display could be opened");
  for (auto& p : s.plugins) {
    auto r = p->setup(s);
    if (!r) s.fail_start(r.error());
  }
  s.create_web_context();
  // The dispatcher refers to State's members, and the windows' signal data point at this local. It
  // stays alive because exit_now ends the process without unwinding this frame.
  const BridgeDispatch bridge(s.ctx.permissions, s.plugins, s.handler);
  s.create_windows(bridge);
  gtk_main();
  s.exit_now(0);
}

}  // namespace varnoket::shell
