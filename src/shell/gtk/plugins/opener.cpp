/*
 * Passes addresses from the page to a launcher function, which opens them and answers the page's
 * call. The script put into the page catches clicks on links and posts them as "open_url";
 * handle() checks the address and calls launcher_. "reveal_item_in_dir" reaches the same launcher
 * with a file address built from a local path. The launcher is chosen at construction: one starts
 * the desktop's handler, the other appends to a file.
 */
#include "shell/gtk/plugins/opener.hpp"

#include <gio/gio.h>

#include <filesystem>
#include <fstream>

#include "shell/gtk/gobject.hpp"
#include "shell/plugin_args.hpp"
#include "shell/url_scope.hpp"

namespace varnoket::shell {

UrlLauncher desktop_launcher() {
  return [](const std::string& url, const std::shared_ptr<Reply>& reply) {
    // The launch ends after this function has returned, so a heap copy of the shared_ptr keeps the
    // reply alive until the callback takes it back and frees it on both branches.
    g_app_info_launch_default_for_uri_async(
        url.c_str(), nullptr, nullptr,
        [](GObject*, GAsyncResult* result, gpointer data) {
          std::unique_ptr<std::shared_ptr<Reply>> held(static_cast<std::shared_ptr<Reply>*>(data));
          GError* raw = nullptr;
          const bool ok = g_app_info_launch_default_for_uri_finish(result, &raw);
          GErrorPtr error(raw);
          if (ok) {
            (*held)->value_json("null");
          } else {
            (*held)->error(error ? error->message : "the address could not be opened");
          }
        },
        give_to_glib(std::make_unique<std::shared_ptr<Reply>>(reply)));
  };
}

UrlLauncher recording_launcher(std::string file) {
  return [file = std::move(file)](const std::string& url, const std::shared_ptr<Reply>& reply) {
    std::ofstream out(file, std::ios::app);
    out << url << '\n';
    // A failed open or write leaves the stream in a failed state, so this one test after flushing
    // covers both as well as the flush itself.
    if (out.flush()) {
      reply->value_json("null");
    } else {
      reply->error("cannot record the address in " + file);
    }
  };
}

// The listener sits on window in the bubbling phase, so handlers on the link or its parents have
// normally run and defaultPrevented shows their decision. composedPath() also finds a link inside
// an open shadow tree. The default action is cancelled only after the scheme check, so a link with
// another scheme keeps its usual behaviour.
std::string OpenerPlugin::page_script() const {
  // A primary click on a link that would leave the page (target "_blank", or
  // Ctrl or Shift held) goes to the desktop, unless the page handled it.
  return R"JS((() => {
  const schemes = ['http:', 'https:', 'mailto:', 'tel:']
  window.addEventListener('click', (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.altKey || event.metaKey) return
    const link = event.composedPath().find((node) => node instanceof HTMLAnchorElement && node.href)
    if (!link || !(link.target === '_blank' || event.ctrlKey || event.shiftKey)) return
    let url
    try {
      url = new URL(link.href, document.baseURI)
    } catch {
      return
    }
    if (!schemes.includes(url.protocol)) return
    event.preventDefault()
    window.webkit.messageHandlers[')JS" +
         std::string(kBridgeName) + R"JS(']
      .postMessage({ cmd: 'plugin:opener|open_url', args: { url: url.href } })
      .catch((error) => console.error('[opener]', error))
  })
})())JS";
}

namespace {

// Shows the folder that holds the file in the desktop's file manager.
void reveal_item(const PluginArgs& args, const UrlLauncher& launcher, const std::shared_ptr<Reply>& reply) {
  auto path = args.text("path");
  if (!path) return reply->error(path.error());
  const std::filesystem::path item(*path);
  std::error_code ec;
  // A relative path is refused before the disk is asked. With the error_code overload a failed
  // lookup counts as not found instead of throwing.
  if (!item.is_absolute() || !std::filesystem::exists(item, ec)) return reply->error("path not found: " + *path);
  GCharPtr uri(g_filename_to_uri(item.parent_path().c_str(), nullptr, nullptr));
  if (!uri) return reply->error("path not found: " + *path);
  launcher(uri.get(), reply);
}

}  // namespace

void OpenerPlugin::handle(std::string_view operation, const std::string& args_json,
                          const std::shared_ptr<Reply>& reply) {
  if (operation != "open_url" && operation != "reveal_item_in_dir") return Plugin::handle(operation, args_json, reply);
  auto args = PluginArgs::parse(args_json);
  if (!args) return reply->error(args.error());
  if (operation == "reveal_item_in_dir") return reveal_item(*args, launcher_, reply);
  auto url = args->text("url");
  if (!url) return reply->error(url.error());
  // The page can post this message without the click script, so the script's own list of schemes
  // is not enough.
  if (auto ok = check_openable_url(*url); !ok) return reply->error(ok.error());
  launcher_(*url, reply);
}

}  // namespace varnoket::shell
