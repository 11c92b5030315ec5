/*
 * Answers the page's questions about the system with JSON text. Platform and architecture are
 * constants fixed at compile time, given both in the page script and on request; version, host
 * name and locale are asked of GLib at each call. Text from GLib goes through a dump that
 * tolerates broken UTF-8.
 */
#include "shell/gtk/plugins/os.hpp"

#include <glib.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "shell/glib_holder.hpp"

namespace varnoket::shell {
namespace {

constexpr const char* kPlatform = "linux";

#if defined(__x86_64__)
// This describes the build, not the machine: a 32-bit x86 build on a 64-bit system still answers
// "x86".
constexpr const char* kArch = "x86_64";
#elif defined(__aarch64__)
constexpr const char* kArch = "aarch64";
#elif defined(__i386__)
constexpr const char* kArch = "x86";
#elif defined(__arm__)
constexpr const char* kArch = "arm";
#else
constexpr const char* kArch = "unknown";
#endif

std::string json_text(const char* s) { return nlohmann::json(s).dump(); }

// Null and empty text both become JSON null. Invalid UTF-8 is replaced, since the default dump()
// used by json_text would throw on it.
std::string json_or_null(const char* s) {
  return s && *s ? nlohmann::json(s).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) : "null";
}

// The user's language as a BCP 47 tag ("ru-RU" from "ru_RU.UTF-8"), null
// for the C locale.
std::string locale_tag() {
  // GLib lists the names by preference. "sr_RS@latin" is cut at "@" and becomes "sr-RS"; a list
  // holding only "C" runs out and gives null.
  for (const char* const* name = g_get_language_names(); name && *name; ++name) {
    std::string tag = *name;
    tag = tag.substr(0, tag.find_first_of(".@"));
    if (tag.empty() || tag == "C" || tag == "POSIX") continue;
    std::replace(tag.begin(), tag.end(), '_', '-');
    return nlohmann::json(tag).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }
  return "null";
}

}  // namespace

// A JSON string is also a valid script literal, so the values can be pasted in as they are. The
// property is not writable and its object is frozen, so page code cannot change either.
std::string OsPlugin::page_script() const {
  return "Object.defineProperty(window, '__VARNOKET_OS__', { value: Object.freeze({ platform: " + json_text(kPlatform) +
         ", arch: " + json_text(kArch) + " }) })";
}

void OsPlugin::handle(std::string_view operation, const std::string& args_json, const std::shared_ptr<Reply>& reply) {
  if (operation == "platform") return reply->value_json(json_text(kPlatform));
  if (operation == "arch") return reply->value_json(json_text(kArch));
  if (operation == "family") return reply->value_json(json_text("unix"));
  if (operation == "os_type") return reply->value_json(json_text("linux"));
  if (operation == "exe_extension") return reply->value_json(json_text(""));
  if (operation == "locale") return reply->value_json(locale_tag());
  if (operation == "version") {
    // The distribution's version ("12" on Debian 12), as os-release names it.
    GCharPtr version(g_get_os_info(G_OS_INFO_KEY_VERSION_ID));
    return reply->value_json(json_or_null(version.get()));
  }
  if (operation == "hostname") {
    // GLib owns this string, so unlike the version above it is not put in a holder that frees it.
    return reply->value_json(
        nlohmann::json(g_get_host_name()).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  }
  Plugin::handle(operation, args_json, reply);
}

}  // namespace varnoket::shell
