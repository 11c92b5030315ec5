#pragma once
// The shell's words, shared by the shell, its plugins and the host: the
// context it starts from, its windows, its plugins and the shell itself. No
// GTK here: a plugin or the host names the shell without the toolkit.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "shell/asset_table.hpp"
#include "shell/invocation.hpp"
#include "shell/permissions.hpp"

// The engine's web context, as WebKitGTK declares it.
using WebKitWebContext = struct _WebKitWebContext;

namespace varnoket::shell {

inline constexpr std::string_view kAppScheme = "app";
inline constexpr std::string_view kAppOrigin = "app://localhost";
// The page reaches the shell through window.webkit.messageHandlers[kBridgeName].
inline constexpr std::string_view kBridgeName = "varnoket";

struct WindowSpec {
  std::string label;
  std::string title;
  std::string page;  // path inside the embedded files
  int width = 800;
  int height = 600;
  int min_width = 0;
  int min_height = 0;
  std::vector<std::uint8_t> icon_png;
};

struct Context {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::vector<WindowSpec> windows;
  Permissions permissions;
  const AssetTable* assets = nullptr;
};

class Shell;

class Plugin {
 public:
  virtual ~Plugin() = default;
  virtual std::string_view name() const = 0;
  // Runs once the shell knows its context, before any window exists; a
  // failure stops start-up.
  virtual Result<void> setup(Shell&) { return {}; }
  // The engine's web context exists, before any page loads: a plugin may
  // serve a scheme of its own on it.
  virtual void on_web_context(WebKitWebContext*) {}
  // Script placed in every page before its own scripts run.
  virtual std::string page_script() const { return {}; }
  // A page call "plugin:<name>|<operation>" that the permission lists let through.
  virtual void handle(std::string_view operation, const std::string& args_json, const std::shared_ptr<Reply>& reply);
  // The application is ending.
  virtual void on_exit() {}
};

// The window requests a plugin or the host may make of a shell window.
class Window {
 public:
  virtual ~Window() = default;
  virtual void unminimize() = 0;
  virtual void show() = 0;
  virtual void set_focus() = 0;
  // Runs a script in the window's page, without waiting for its end.
  virtual void run_script(const std::string& script) = 0;
};

class Shell {
 public:
  virtual ~Shell() = default;
  virtual const Context& context() const = 0;
  // nullptr when no window has that label.
  virtual Window* window(std::string_view label) = 0;
  // Runs fn on the event loop's thread.
  virtual void post(std::function<void()> fn) = 0;
  // Ends start-up early and the process with this status, after the
  // plugins' clean-up.
  [[noreturn]] virtual void exit_now(int status) = 0;
};

}  // namespace varnoket::shell
