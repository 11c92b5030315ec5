#include "shell/gtk/application.hpp"

#include <gtk/gtk.h>
#include <sys/stat.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>

#include "shell/app_dirs.hpp"
#include "shell/gtk/bridge_scripts.hpp"
#include "shell/gtk/engine_guard.hpp"
#include "shell/gtk/gobject.hpp"
#include "shell/gtk/page_watch.hpp"
#include "shell/gtk/script_reply.hpp"
#include "shell/gtk/start_failure.hpp"
#include "shell/json_depth.hpp"
#include "shell/url_scope.hpp"

namespace varnoket::shell {

void Plugin::handle(std::string_view operation, const std::string&, const std::shared_ptr<Reply>& reply) {
  reply->error("plugin " + std::string(name()) + " has no command " + std::string(operation));
}

namespace {

bool has_prefix(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// Frames may only show the application's own files and what it makes of
// them; everything else stays out of the web view.
bool allowed_in_view(std::string_view uri) {
  return has_prefix(uri, std::string(kAppOrigin) + "/") || has_prefix(uri, "blob:") || uri == "about:blank" ||
         uri == "about:srcdoc";
}

bool make_private_dir(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return false;
  ::chmod(dir.c_str(), 0700);
  return true;
}

class GtkShellWindow final : public Window {
 public:
  GtkShellWindow(GtkWidget* window, WebKitWebView* view) : window_(window), view_(view) {}
  void unminimize() override { gtk_window_deiconify(GTK_WINDOW(window_)); }
  void show() override { gtk_widget_show(window_); }
  void set_focus() override { gtk_window_present(GTK_WINDOW(window_)); }
  void run_script(const std::string& script) override {
    webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
  }
  WebKitWebView* view() const { return view_; }

 private:
  GtkWidget* window_;
  WebKitWebView* view_;
};

}  // namespace

struct Builder::State final : Shell {
  std::vector<std::unique_ptr<Plugin>> plugins;
  InvokeHandler handler;
  std::vector<std::string> host_scripts;
  bool automation = false;
  Context ctx;
  WebKitWebContext* web_context = nullptr;
  std::map<std::string, std::unique_ptr<GtkShellWindow>, std::less<>> windows;
  int open_windows = 0;

  const Context& context() const override { return ctx; }

  Window* window(std::string_view label) override {
    auto it = windows.find(label);
    return it == windows.end() ? nullptr : it->second.get();
  }

  void post(std::function<void()> fn) override {
    auto* heap = new std::function<void()>(std::move(fn));  // NOLINT: owned by the GLib source
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          (*static_cast<std::function<void()>*>(data))();
          return G_SOURCE_REMOVE;
        },
        heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  }

  void run_exit_handlers() {
    for (auto& p : plugins) p->on_exit();
  }

  [[noreturn]] void exit_now(int status) override {
    run_exit_handlers();
    std::exit(status);
  }

  [[noreturn]] void fail_start(const std::string& text) {
    shell::fail_start(text, ctx.windows.empty() ? ctx.product_name : ctx.windows.front().title);
  }

  void create_web_context() {
    const auto data_dir = app_data_dir(ctx.identifier);
    const auto cache_dir = app_cache_dir(ctx.identifier);
    if (!make_private_dir(data_dir)) fail_start("cannot create the application folder " + data_dir.string());
    // The cache is disposable: the engine runs without a kept one.
    if (!make_private_dir(cache_dir)) g_warning("cannot create the cache folder %s", cache_dir.c_str());
    // Web storage of the page (localStorage, IndexedDB, cookies) lives in the
    // application's own folders so that it survives a restart.
    GObjectPtr<WebKitWebsiteDataManager> manager(webkit_website_data_manager_new(
        "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr));
    web_context = webkit_web_context_new_with_website_data_manager(manager.get());
    webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(manager.get()),
                                                 (data_dir / "webview-cookies.sqlite").c_str(),
                                                 WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);

    webkit_web_context_register_uri_scheme(web_context, std::string(kAppScheme).c_str(), &State::serve, this, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
    webkit_security_manager_register_uri_scheme_as_secure(security, std::string(kAppScheme).c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, std::string(kAppScheme).c_str());
    cancel_engine_downloads(web_context);

    if (automation) {
      webkit_web_context_set_automation_allowed(web_context, TRUE);
      g_signal_connect(web_context, "automation-started", G_CALLBACK(&State::on_automation_started), this);
    }
  }

  static void serve(WebKitURISchemeRequest* request, gpointer data) {
    auto* self = static_cast<State*>(data);
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    if (!has_prefix(uri, std::string(kAppOrigin) + "/") && std::string_view(uri) != kAppOrigin) {
      GErrorPtr err(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "unknown host"));
      webkit_uri_scheme_request_finish_error(request, err.get());
      return;
    }
    auto served =
        self->ctx.assets ? serve_asset(*self->ctx.assets, webkit_uri_scheme_request_get_path(request)) : std::nullopt;
    if (!served) {
      GErrorPtr err(g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found: %s", uri));
      webkit_uri_scheme_request_finish_error(request, err.get());
      return;
    }
    GBytes* bytes = g_bytes_new(served->bytes.data(), served->bytes.size());
    GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
    g_bytes_unref(bytes);
    GObjectPtr<WebKitURISchemeResponse> response(
        webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(served->bytes.size())));
    webkit_uri_scheme_response_set_content_type(response.get(), served->content_type.c_str());
    webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_replace(headers, "Content-Type", served->content_type.c_str());
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, response.get());
  }

  static WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer data) {
    auto* self = static_cast<State*>(data);
    if (self->windows.empty()) return nullptr;
    return self->windows.begin()->second->view();
  }

  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    auto* self = static_cast<State*>(data);
    WebKitApplicationInfo* app_info = webkit_application_info_new();
    webkit_application_info_set_name(app_info, self->ctx.product_name.c_str());
    webkit_automation_session_set_application_info(session, app_info);
    webkit_application_info_unref(app_info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(&State::on_create_web_view), self);
  }

  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer) {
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
  static gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer) {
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

  struct MessageSource {
    State* state;
    WebKitWebView* view;
  };

  static gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                             gpointer data) {
    auto* src = static_cast<MessageSource*>(data);
    auto answer = std::make_shared<ScriptReply>(reply, jsc_value_get_context(value));
    src->state->dispatch(src->view, value, answer);
    return TRUE;
  }

  // Byte arguments arrive as texts of one character per byte (U+0000 to
  // U+00FF), which reach the shell as UTF-8.
  static std::optional<std::vector<std::uint8_t>> bytes_of_text(JSCValue* text) {
    GBytes* utf8 = jsc_value_to_string_as_bytes(text);
    gsize size = 0;
    const auto* p = static_cast<const std::uint8_t*>(g_bytes_get_data(utf8, &size));
    std::vector<std::uint8_t> out;
    out.reserve(size);
    bool ok = true;
    for (gsize i = 0; ok && i < size; ++i) {
      if (p[i] < 0x80) {
        out.push_back(p[i]);
      } else if ((p[i] == 0xC2 || p[i] == 0xC3) && i + 1 < size && (p[i + 1] & 0xC0) == 0x80) {
        out.push_back(static_cast<std::uint8_t>((p[i] & 0x03) << 6 | (p[i + 1] & 0x3F)));
        ++i;
      } else {
        ok = false;
      }
    }
    g_bytes_unref(utf8);
    if (!ok) return std::nullopt;
    return out;
  }

  static bool read_byte_args(JSCValue* message, Invocation& call) {
    GObjectPtr<JSCValue> bytes(jsc_value_object_get_property(message, "bytes"));
    if (!bytes || jsc_value_is_undefined(bytes.get())) return true;
    if (!jsc_value_is_object(bytes.get())) return false;
    GStrv keys = jsc_value_object_enumerate_properties(bytes.get());
    bool ok = true;
    for (GStrv k = keys; ok && k && *k; ++k) {
      GObjectPtr<JSCValue> text(jsc_value_object_get_property(bytes.get(), *k));
      auto decoded = jsc_value_is_string(text.get()) ? bytes_of_text(text.get()) : std::nullopt;
      if (decoded) {
        call.byte_args.emplace_back(*k, std::move(*decoded));
      } else {
        ok = false;
      }
    }
    g_strfreev(keys);
    return ok;
  }

  // The handler lives in the bridge's isolated world of the top frame, so
  // every message comes from the top document, and that is the
  // application's own page or nothing.
  void dispatch(WebKitWebView* view, JSCValue* message, const std::shared_ptr<Reply>& reply) {
    const char* page = webkit_web_view_get_uri(view);
    if (!page || !has_prefix(page, std::string(kAppOrigin) + "/")) {
      reply->error("calls are allowed only from the application's own pages");
      return;
    }
    if (!jsc_value_is_object(message)) {
      reply->error("malformed call");
      return;
    }
    GObjectPtr<JSCValue> cmd(jsc_value_object_get_property(message, "cmd"));
    if (!cmd || !jsc_value_is_string(cmd.get())) {
      reply->error("malformed call");
      return;
    }
    Invocation call;
    GCharPtr name(jsc_value_to_string(cmd.get()));
    call.name = name.get();
    GObjectPtr<JSCValue> raw(jsc_value_object_get_property(message, "raw"));
    GObjectPtr<JSCValue> args(jsc_value_object_get_property(message, "argsJson"));
    if (raw && jsc_value_to_boolean(raw.get())) {
      call.raw_payload = true;
    } else if (args && jsc_value_is_string(args.get())) {
      GBytes* text = jsc_value_to_string_as_bytes(args.get());
      gsize size = 0;
      const auto* data = static_cast<const char*>(g_bytes_get_data(text, &size));
      call.args_json.assign(data ? data : "", size);
      g_bytes_unref(text);
      if (!read_byte_args(message, call)) {
        reply->error("malformed call");
        return;
      }
    }

    if (auto refusal = deep_nesting_refusal(call.name, call.args_json)) {
      reply->error(*refusal);
      return;
    }

    PluginCall pc;
    if (split_plugin_call(call.name, pc)) {
      if (!ctx.permissions.allows(call.name)) {
        reply->error(call.name + " not allowed. Permissions associated with this command: none");
        return;
      }
      for (auto& p : plugins) {
        if (p->name() == pc.plugin) {
          p->handle(pc.operation, call.args_json, reply);
          return;
        }
      }
      reply->error("plugin " + std::string(pc.plugin) + " not found");
      return;
    }
    if (!handler || !handler(call, reply)) reply->error("Command " + call.name + " not found");
  }

  static void on_destroy(GtkWidget*, gpointer data) {
    auto* self = static_cast<State*>(data);
    if (--self->open_windows == 0) gtk_main_quit();
  }

  void create_window(const WindowSpec& spec) {
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    WebKitUserScript* world = webkit_user_script_new_for_world(
        bridge_world_script(kBridgeName).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, std::string(kBridgeWorld).c_str(), nullptr, nullptr);
    webkit_user_content_manager_add_script(content, world);
    webkit_user_script_unref(world);
    std::vector<std::string> scripts{bridge_page_script(kBridgeName)};
    for (auto& p : plugins) scripts.push_back(p->page_script());
    scripts.insert(scripts.end(), host_scripts.begin(), host_scripts.end());
    for (const auto& script : scripts) {
      if (script.empty()) continue;
      WebKitUserScript* us = webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
      webkit_user_content_manager_add_script(content, us);
      webkit_user_script_unref(us);
    }
    webkit_user_content_manager_register_script_message_handler_with_reply(content, std::string(kBridgeName).c_str(),
                                                                           std::string(kBridgeWorld).c_str());

    auto* view =
        WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context, "user-content-manager", content,
                                     "is-controlled-by-automation", automation ? TRUE : FALSE, nullptr));
    g_object_unref(content);                       // the view holds it
    auto* source = new MessageSource{this, view};  // NOLINT: freed with the signal
    g_signal_connect_data(
        content, (std::string("script-message-with-reply-received::") + std::string(kBridgeName)).c_str(),
        G_CALLBACK(&State::on_message), source,
        [](gpointer data, GClosure*) { delete static_cast<MessageSource*>(data); }, GConnectFlags(0));
    g_signal_connect(view, "decide-policy", G_CALLBACK(&State::on_decide_policy), this);
    keep_text_items_in_context_menu(view);
    webkit_settings_set_enable_media_stream(webkit_web_view_get_settings(view), TRUE);
    g_signal_connect(view, "permission-request", G_CALLBACK(&State::on_permission_request), this);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), spec.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window), spec.width, spec.height);
    GdkGeometry hints{};
    hints.min_width = spec.min_width;
    hints.min_height = spec.min_height;
    gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &hints, GDK_HINT_MIN_SIZE);
    if (!spec.icon_png.empty()) {
      GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new());
      if (gdk_pixbuf_loader_write(loader.get(), spec.icon_png.data(), spec.icon_png.size(), nullptr) &&
          gdk_pixbuf_loader_close(loader.get(), nullptr)) {
        gtk_window_set_icon(GTK_WINDOW(window), gdk_pixbuf_loader_get_pixbuf(loader.get()));
      }
    }
    gtk_container_add(GTK_CONTAINER(window), watch_page(view));
    g_signal_connect(window, "destroy", G_CALLBACK(&State::on_destroy), this);
    // A close asked of the page (window.close(), a driver closing the
    // window) closes the window, and with the last one the program.
    g_signal_connect_swapped(view, "close", G_CALLBACK(&gtk_widget_destroy), window);
    windows[spec.label] = std::make_unique<GtkShellWindow>(window, view);
    ++open_windows;

    webkit_web_view_load_uri(view, (std::string(kAppOrigin) + "/" + spec.page).c_str());
    gtk_widget_show_all(window);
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
  for (const auto& spec : s.ctx.windows) s.create_window(spec);
  gtk_main();
  s.exit_now(0);
}

}  // namespace varnoket::shell
