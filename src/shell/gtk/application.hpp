#pragma once
// A small application shell: one GTK window per context window with a
// WebKitGTK web view, the "app" scheme serving the embedded files, the page
// bridge and plugins. It knows nothing of what the application does.

#include <memory>
#include <string>

#include "shell/invocation.hpp"
#include "shell/shell.hpp"

namespace varnoket::shell {

class Builder {
 public:
  Builder();
  ~Builder();
  Builder& plugin(std::unique_ptr<Plugin> plugin);
  Builder& invoke_handler(InvokeHandler handler);
  // A script of the host placed in every page, after the plugins' scripts
  // and before the page's own.
  Builder& page_script(std::string script);
  // Lets WebKitWebDriver drive the window; only for test runs.
  Builder& allow_automation(bool allow);
  // Runs the application until its last window closes, then ends the
  // process: 0 at a normal end, 101 when start-up fails.
  [[noreturn]] void run(Context context, int argc, char** argv);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace varnoket::shell
