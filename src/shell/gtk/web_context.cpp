#include "shell/gtk/web_context.hpp"

#include <filesystem>
#include <system_error>
#include <utility>

#include "shell/app_dirs.hpp"
#include "shell/atomic_file.hpp"
#include "shell/engine_environment.hpp"
#include "shell/glib_holder.hpp"
#include "shell/gtk/engine_guard.hpp"
#include "shell/gtk/scheme_server.hpp"

namespace varnoket::shell {
namespace {

struct Automation {
  std::string product_name;
  std::function<WebKitWebView*()> first_view;
};

WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer data) {
  return static_cast<Automation*>(data)->first_view();
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto* automation = static_cast<Automation*>(data);
  GHolder<WebKitApplicationInfo, webkit_application_info_unref> app_info(webkit_application_info_new());
  webkit_application_info_set_name(app_info.get(), automation->product_name.c_str());
  webkit_automation_session_set_application_info(session, app_info.get());
  // The context, which owns the data, outlives its sessions.
  g_signal_connect(session, "create-web-view", G_CALLBACK(&on_create_web_view), automation);
}

// The engine's web process loads every module in this folder, beside the
// program itself so that it is as protected as the program.
void load_web_process_code(WebKitWebContext* context) {
  std::error_code error;
  const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return;
  const auto folder = program.parent_path() / "web-process";
  if (std::filesystem::is_directory(folder, error))
    webkit_web_context_set_web_extensions_directory(context, folder.c_str());
}

// The engine measures its web process's memory on the page's own thread by
// reading the whole /proc/self/smaps, which with the engine's 1,400 mappings
// holds the page 16-28 ms: every 30 seconds by default, a frame or two lost
// to whatever the worker does then, a scan included. The page's memory stays
// far below the levels that check acts on, so it is asked for every five
// minutes instead.
constexpr double kMemoryCheckEveryS = 300;

WebKitMemoryPressureSettings* memory_check() {
  WebKitMemoryPressureSettings* settings = webkit_memory_pressure_settings_new();
  webkit_memory_pressure_settings_set_poll_interval(settings, kMemoryCheckEveryS);
  return settings;
}

}  // namespace

Result<GObjectPtr<WebKitWebContext>> make_web_context(const std::string& identifier, const AssetTable* assets) {
  const auto data_dir = app_data_dir(identifier);
  const auto cache_dir = app_cache_dir(identifier);
  prepare_engine_environment();
  if (!make_private_dir(data_dir)) return fail("cannot create the application folder " + data_dir.string());
  // The cache is disposable: the engine runs without a kept one.
  if (!make_private_dir(cache_dir)) g_warning("cannot create the cache folder %s", cache_dir.c_str());
  // Web storage of the page (localStorage, IndexedDB, cookies) lives in the
  // application's own folders so that it survives a restart.
  GObjectPtr<WebKitWebsiteDataManager> manager(webkit_website_data_manager_new(
      "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr));
  GHolder<WebKitMemoryPressureSettings, webkit_memory_pressure_settings_free> pressure(memory_check());
  GObjectPtr<WebKitWebContext> context(
      WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", manager.get(),
                                      "memory-pressure-settings", pressure.get(), nullptr)));
  webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(manager.get()),
                                               (data_dir / "webview-cookies.sqlite").c_str(),
                                               WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  load_web_process_code(context.get());
  serve_app_scheme(context.get(), assets);
  cancel_engine_downloads(context.get());
  return context;
}

void allow_automation(WebKitWebContext* context, std::string product_name, std::function<WebKitWebView*()> first_view) {
  webkit_web_context_set_automation_allowed(context, TRUE);
  g_signal_connect_data(
      context, "automation-started", G_CALLBACK(&on_automation_started),
      give_to_glib(std::make_unique<Automation>(Automation{std::move(product_name), std::move(first_view)})),
      &free_owned_closure<Automation>, GConnectFlags(0));
}

}  // namespace varnoket::shell
