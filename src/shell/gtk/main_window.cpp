#include "shell/gtk/main_window.hpp"

#include <iostream>
#include <string_view>
#include <utility>

#include "shell/gtk/bridge_scripts.hpp"
#include "shell/gtk/engine_guard.hpp"
#include "shell/gtk/gobject.hpp"
#include "shell/gtk/page_watch.hpp"
#include "shell/gtk/scheme_server.hpp"
#include "shell/url_scope.hpp"

namespace varnoket::shell {
namespace {

using UserScriptPtr = GHolder<WebKitUserScript, webkit_user_script_unref>;

constexpr const char* kTestCameraVariable = "VARNOKET_TEST_CAMERA";
constexpr const char* kTestUnansweredLimitVariable = "VARNOKET_TEST_UNANSWERED_LIMIT_S";

// Test runs driven through WebDriver (and only they) may end a page that does
// not answer sooner, so that a test of it need not wait the whole limit.
guint unanswered_limit(bool automation) {
  const char* text = automation ? g_getenv(kTestUnansweredLimitVariable) : nullptr;
  const guint64 seconds = text ? g_ascii_strtoull(text, nullptr, 10) : 0;
  return seconds > 0 && seconds < kUnansweredLimitS ? guint(seconds) : kUnansweredLimitS;
}

// Frames may only show the application's own files and what it makes of
// them; everything else stays out of the web view.
bool allowed_in_view(std::string_view uri) {
  return is_app_address(uri) || uri.substr(0, 5) == "blob:" || uri == "about:blank" || uri == "about:srcdoc";
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // New windows are never opened, and no frame leaves the application's
  // origin; external links go to the desktop through the opener.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION || !uri || !allowed_in_view(uri)) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  return FALSE;
}

// The camera is for the application's own page only (scanning with the
// camera); any other page, and every other kind of request, is refused.
gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer) {
  const char* uri = webkit_web_view_get_uri(view);
  const bool camera =
      WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request) &&
      webkit_user_media_permission_is_for_video_device(WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request)) &&
      !webkit_user_media_permission_is_for_audio_device(WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request)) &&
      !webkit_user_media_permission_is_for_display_device(WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request));
  if (camera && uri && on_origin(uri, kAppOrigin)) {
    webkit_permission_request_allow(request);
  } else {
    std::cerr << "[shell] permission refused: " << G_OBJECT_TYPE_NAME(request) << " for " << (uri ? uri : "")
              << std::endl;
    webkit_permission_request_deny(request);
  }
  return TRUE;
}

void on_destroy(GtkWidget*, gpointer data) { (*static_cast<std::function<void()>*>(data))(); }

GObjectPtr<WebKitUserContentManager> page_content(const PageSetup& page) {
  GObjectPtr<WebKitUserContentManager> content(webkit_user_content_manager_new());
  UserScriptPtr world(webkit_user_script_new_for_world(
      bridge_world_script(kBridgeName).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, std::string(kBridgeWorld).c_str(), nullptr, nullptr));
  webkit_user_content_manager_add_script(content.get(), world.get());
  std::vector<std::string> scripts{bridge_page_script(kBridgeName)};
  scripts.insert(scripts.end(), page.scripts.begin(), page.scripts.end());
  for (const auto& script : scripts) {
    if (script.empty()) continue;
    UserScriptPtr user(webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                              WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
    webkit_user_content_manager_add_script(content.get(), user.get());
  }
  return content;
}

void set_icon(GtkWidget* window, const std::vector<std::uint8_t>& png) {
  if (png.empty()) return;
  GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new());
  if (gdk_pixbuf_loader_write(loader.get(), png.data(), png.size(), nullptr) &&
      gdk_pixbuf_loader_close(loader.get(), nullptr)) {
    gtk_window_set_icon(GTK_WINDOW(window), gdk_pixbuf_loader_get_pixbuf(loader.get()));
  }
}

}  // namespace

std::unique_ptr<MainWindow> MainWindow::open(const WindowSpec& spec, const PageSetup& page,
                                             std::function<void()> closed) {
  GObjectPtr<WebKitUserContentManager> content = page_content(page);
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", page.context, "user-content-manager",
                                            content.get(), "is-controlled-by-automation",
                                            page.automation ? TRUE : FALSE, nullptr));
  page.bridge->listen(content.get(), view);
  g_signal_connect(view, "decide-policy", G_CALLBACK(&on_decide_policy), nullptr);
  keep_text_items_in_context_menu(view);
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_enable_media_stream(settings, TRUE);
  // Test runs driven through WebDriver (and only they) may ask for the
  // engine's stand-in camera, to see the camera permission given and refused.
  if (page.automation && g_getenv(kTestCameraVariable)) webkit_settings_set_enable_mock_capture_devices(settings, TRUE);
  // The screens are flat forms and lists. Composited with the GPU they cost a
  // frame of 30-50 ms wherever GL is done in software (office computers
  // without a driver, remote desktops), and the layers cost about 120 MB;
  // painted directly they take a fraction of both.
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  g_signal_connect(view, "permission-request", G_CALLBACK(&on_permission_request), nullptr);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), spec.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), spec.width, spec.height);
  GdkGeometry hints{};
  hints.min_width = spec.min_width;
  hints.min_height = spec.min_height;
  gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &hints, GDK_HINT_MIN_SIZE);
  set_icon(window, spec.icon_png);
  gtk_container_add(GTK_CONTAINER(window), watch_page(view, unanswered_limit(page.automation)));
  g_signal_connect_data(window, "destroy", G_CALLBACK(&on_destroy),
                        give_to_glib(std::make_unique<std::function<void()>>(std::move(closed))),
                        &free_owned_closure<std::function<void()>>, GConnectFlags(0));
  // A close asked of the page (window.close(), a driver closing the
  // window) closes the window, and with the last one the program.
  g_signal_connect_swapped(view, "close", G_CALLBACK(&gtk_widget_destroy), window);

  webkit_web_view_load_uri(view, (std::string(kAppOrigin) + "/" + spec.page).c_str());
  gtk_widget_show_all(window);
  return std::make_unique<MainWindow>(window, view);
}

void MainWindow::run_script(const std::string& script) {
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

}  // namespace varnoket::shell
