/*
 * Fills in the shell::Context the application starts with: package information, one window, the
 * permission list and a pointer to the embedded web files. build_context does the work and throws
 * when the icon or the start page is missing. build_context_on_thread runs it on a thread with a
 * larger stack, passes the result back through a local Job and ends the process if there is none.
 */
#include "host/context.hpp"

#include <pthread.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>

#include "host/package_info.hpp"

// The extern is needed because a const at namespace scope otherwise has internal linkage. The
// context keeps the address of web_assets and does not copy the table.
extern const varnoket::shell::AssetTable web_assets;
extern const varnoket::shell::AssetTable window_icons;

namespace varnoket::host {
namespace {

// The shell services the page may use; the native commands need no entry.
shell::Permissions page_permissions() {
  // Each operation is joined to its plugin's prefix, so "listen" is allowed as
  // "plugin:event|listen".
  shell::Permissions p;
  for (const char* op : {"listen", "unlisten", "emit", "emit_to"}) p.allow(std::string("plugin:event|") + op);
  for (const char* op : {"fetch", "fetch_send", "fetch_read_body", "fetch_cancel"})
    p.allow(std::string("plugin:http|") + op);
  for (const char* op : {"open_url", "reveal_item_in_dir"}) p.allow(std::string("plugin:opener|") + op);
  for (const char* op : {"platform", "arch", "family", "os_type", "version", "hostname", "locale", "exe_extension"})
    p.allow(std::string("plugin:os|") + op);
  for (const char* op : {"load", "get", "set", "has", "delete", "clear", "reset", "keys", "values", "entries", "length",
                         "reload", "save", "set_aside"})
    p.allow(std::string("plugin:store|") + op);
  for (const char* op : {"name", "version", "identifier"}) p.allow(std::string("plugin:app|") + op);
  p.allow("plugin:deep-link|get_current");
  // Nothing of the haptics plugin is allowed.
  return p;
}

// An absent file and a failed decompression both give an empty vector, which build_context turns
// into an exception.
std::vector<std::uint8_t> window_icon() {
  const shell::EmbeddedFile* f = window_icons.find("/icon-32.png");
  if (!f) return {};
  auto bytes = shell::decompress(*f);
  return bytes ? *bytes : std::vector<std::uint8_t>{};
}

}  // namespace

shell::Context build_context() {
  shell::Context ctx;
  ctx.product_name = kProductName;
  ctx.version = kVersion;
  ctx.identifier = kIdentifier;
  shell::WindowSpec main;
  main.label = "main";
  main.title = kProductName;
  main.page = "index.html";
  main.width = 1100;
  main.height = 800;
  main.min_width = 900;
  main.min_height = 700;
  main.icon_png = window_icon();
  // This check must come before main is moved into the window list, as its icon can't be relied on
  // after the move.
  if (main.icon_png.empty()) throw std::runtime_error("the window icon is missing");
  ctx.windows.push_back(std::move(main));
  ctx.permissions = page_permissions();
  ctx.assets = &web_assets;
  // The window names its page "index.html", while the table's keys start with a slash.
  if (!web_assets.find("/index.html")) throw std::runtime_error("the embedded files have no index.html");
  return ctx;
}

shell::Context build_context_on_thread() {
  // The job lives on this function's stack. The new thread may write to it because the join below
  // comes before the function returns.
  struct Job {
    std::optional<shell::Context> result;
  } job;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 8 * 1024 * 1024);
  pthread_t thread;
  int rc = pthread_create(
      &thread, &attr,
      [](void* data) -> void* {
        auto* j = static_cast<Job*>(data);
        // An exception that left the thread's start function would terminate the process, so any
        // exception becomes an empty result that the caller checks.
        try {
          j->result = build_context();
        } catch (...) {
          j->result.reset();
        }
        return nullptr;
      },
      &job);
  pthread_attr_destroy(&attr);
  // pthread_create returns its error number and does not set errno, so rc is what strerror gets.
  if (rc != 0) {
    std::cerr << "unable to create thread with 8MiB stack: " << std::strerror(rc) << std::endl;
    std::exit(101);
  }
  // The join also makes the thread's writes visible here, so job.result must not be read before
  // it.
  pthread_join(thread, nullptr);
  if (!job.result) {
    std::cerr << "the generated application context failed during creation" << std::endl;
    std::exit(101);
  }
  return std::move(*job.result);
}

}  // namespace varnoket::host
