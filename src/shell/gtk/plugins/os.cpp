#include "shell/gtk/plugins/os.hpp"

#include <glib.h>

#include <nlohmann/json.hpp>

namespace varnoket::shell {
namespace {

constexpr const char* kPlatform = "linux";

#if defined(__x86_64__)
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

}  // namespace

std::string OsPlugin::page_script() const {
  return "Object.defineProperty(window, '__VARNOKET_OS__', { value: Object.freeze({ platform: " + json_text(kPlatform) +
         ", arch: " + json_text(kArch) + " }) })";
}

void OsPlugin::handle(std::string_view operation, const std::string& args_json, const std::shared_ptr<Reply>& reply) {
  if (operation == "platform") return reply->value_json(json_text(kPlatform));
  if (operation == "arch") return reply->value_json(json_text(kArch));
  if (operation == "hostname") {
    return reply->value_json(
        nlohmann::json(g_get_host_name()).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  }
  Plugin::handle(operation, args_json, reply);
}

}  // namespace varnoket::shell
