/*
 * Turns a message from the page's script bridge into an Invocation and hands it to whoever answers
 * it. listen() connects on_message to the content manager; each message then goes through
 * dispatch(), which checks the page's address, reads the call and limits its nesting, and on to
 * route(), which picks the destination. Refusals on the way end in reply->error. The Reply is
 * shared, so an answer can come after on_message has returned.
 */
#include "shell/gtk/bridge_dispatch.hpp"

#include <optional>
#include <string>

#include "shell/gtk/bridge_scripts.hpp"
#include "shell/gtk/gobject.hpp"
#include "shell/gtk/keys_delivered.hpp"
#include "shell/gtk/scheme_server.hpp"
#include "shell/gtk/script_reply.hpp"
#include "shell/json_depth.hpp"

namespace varnoket::shell {
namespace {

constexpr const char* kMalformed = "malformed call";

struct MessageSource {
  const BridgeDispatch* bridge;
  WebKitWebView* view;
};

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
  const auto* source = static_cast<const MessageSource*>(data);
  auto answer = std::make_shared<ScriptReply>(reply, jsc_value_get_context(value));
  source->bridge->dispatch(source->view, value, answer);
  return TRUE;
}

// Byte arguments arrive as texts of one character per byte (U+0000 to
// U+00FF), which reach the shell as UTF-8.
std::optional<std::vector<std::uint8_t>> bytes_of_text(JSCValue* text) {
  GBytesPtr utf8(jsc_value_to_string_as_bytes(text));
  gsize size = 0;
  const auto* p = static_cast<const std::uint8_t*>(g_bytes_get_data(utf8.get(), &size));
  std::vector<std::uint8_t> out;
  out.reserve(size);
  for (gsize i = 0; i < size; ++i) {
    if (p[i] < 0x80) {
      out.push_back(p[i]);
    } else if ((p[i] == 0xC2 || p[i] == 0xC3) && i + 1 < size && (p[i + 1] & 0xC0) == 0x80) {
      // The lead byte's low two bits become the top two of the result: U+00E9 arrives as C3 A9,
      // giving 0xC0 | 0x29 = 0xE9. C2 leads cover 0x80 to 0xBF, C3 leads 0xC0 to 0xFF.
      out.push_back(static_cast<std::uint8_t>((p[i] & 0x03) << 6 | (p[i + 1] & 0x3F)));
      ++i;
    } else {
      // Another lead byte, such as E2 for a character above U+00FF, or a pair cut short spoils the
      // whole text, and read_call then refuses the call.
      return std::nullopt;
    }
  }
  return out;
}

bool read_byte_args(JSCValue* message, Invocation& call) {
  GObjectPtr<JSCValue> bytes(jsc_value_object_get_property(message, "bytes"));
  if (!bytes || jsc_value_is_undefined(bytes.get())) return true;
  if (!jsc_value_is_object(bytes.get())) return false;
  GStrvPtr keys(jsc_value_object_enumerate_properties(bytes.get()));
  for (gchar** k = keys.get(); k && *k; ++k) {
    GObjectPtr<JSCValue> text(jsc_value_object_get_property(bytes.get(), *k));
    auto decoded = jsc_value_is_string(text.get()) ? bytes_of_text(text.get()) : std::nullopt;
    if (!decoded) return false;
    call.byte_args.emplace_back(*k, std::move(*decoded));
  }
  return true;
}

// The call a message carries: {cmd, argsJson, bytes} or {cmd, raw}.
Result<Invocation> read_call(JSCValue* message) {
  if (!jsc_value_is_object(message)) return fail(kMalformed);
  GObjectPtr<JSCValue> cmd(jsc_value_object_get_property(message, "cmd"));
  if (!cmd || !jsc_value_is_string(cmd.get())) return fail(kMalformed);
  Invocation call;
  GCharPtr name(jsc_value_to_string(cmd.get()));
  call.name = name.get();
  GObjectPtr<JSCValue> raw(jsc_value_object_get_property(message, "raw"));
  GObjectPtr<JSCValue> args(jsc_value_object_get_property(message, "argsJson"));
  // A true raw wins over argsJson: the call is only marked, and neither argsJson nor bytes is
  // read.
  if (raw && jsc_value_to_boolean(raw.get())) {
    call.raw_payload = true;
  } else if (args && jsc_value_is_string(args.get())) {
    GBytesPtr text(jsc_value_to_string_as_bytes(args.get()));
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(text.get(), &size));
    // g_bytes_get_data gives null for an empty text, and assign must not get a null pointer; the
    // explicit size keeps embedded zero characters.
    call.args_json.assign(data ? data : "", size);
    if (!read_byte_args(message, call)) return fail(kMalformed);
  }
  return call;
}

}  // namespace

void BridgeDispatch::listen(WebKitUserContentManager* content, WebKitWebView* view) const {
  const std::string bridge(kBridgeName);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, bridge.c_str(),
                                                                         std::string(kBridgeWorld).c_str());
  // The signal's detail limits the handler to messages of this bridge name. The data holds this
  // dispatcher's address, so the dispatcher must outlive the connection, which frees the data when
  // it goes.
  g_signal_connect_data(content, ("script-message-with-reply-received::" + bridge).c_str(), G_CALLBACK(&on_message),
                        give_to_glib(std::make_unique<MessageSource>(MessageSource{this, view})),
                        &free_owned_closure<MessageSource>, GConnectFlags(0));
}

// The handler lives in the bridge's isolated world of the top frame, so
// every message comes from the top document, and that is the application's
// own page or nothing.
void BridgeDispatch::dispatch(WebKitWebView* view, JSCValue* message, const std::shared_ptr<Reply>& reply) const {
  const char* page = webkit_web_view_get_uri(view);
  if (!page || !is_app_address(page)) return reply->error("calls are allowed only from the application's own pages");
  auto call = read_call(message);
  if (!call) return reply->error(call.error());
  if (auto refusal = deep_nesting_refusal(call->name, call->args_json)) return reply->error(*refusal);
  route(*call, reply);
}

void BridgeDispatch::route(const Invocation& call, const std::shared_ptr<Reply>& reply) const {
  if (call.name == kKeysDeliveredCall) return answer_when_keys_delivered(reply);
  PluginCall pc;
  if (!split_plugin_call(call.name, pc)) {
    // A handler that returns false has not taken the call, so the error is sent here; one that
    // returns true has to see to the reply itself.
    if (!handler_ || !handler_(call, reply)) reply->error("Command " + call.name + " not found");
    return;
  }
  // Permission comes before the plugin lookup, so a call to an unknown plugin that no list allows
  // is reported as not allowed, not as not found.
  if (!permissions_.allows(call.name)) {
    return reply->error(call.name + " not allowed. Permissions associated with this command: none");
  }
  for (const auto& p : plugins_) {
    if (p->name() == pc.plugin) return p->handle(pc.operation, call.args_json, reply);
  }
  reply->error("plugin " + std::string(pc.plugin) + " not found");
}

}  // namespace varnoket::shell
