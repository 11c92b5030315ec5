#include "shell/gtk/script_reply.hpp"

#include <atomic>
#include <memory>
#include <utility>

#include "shell/gtk/gobject.hpp"

namespace varnoket::shell {

struct ScriptReply::Pending {
  MessageReplyPtr reply;
  GObjectPtr<JSCContext> context;
  bool is_error;
  std::string payload;

  // Always a text, "v" and the JSON of the value or "e" and the failure
  // text: a text keeps the order of an object's keys, which WebKit's own
  // conversion of values does not, and a failure text may hold a NUL.
  void deliver() {
    std::string text = (is_error ? "e" : "v") + payload;
    GBytesPtr bytes(g_bytes_new(text.data(), text.size()));
    GObjectPtr<JSCValue> value(jsc_value_new_string_from_bytes(context.get(), bytes.get()));
    webkit_script_message_reply_return_value(reply.get(), value.get());
  }
};

ScriptReply::ScriptReply(WebKitScriptMessageReply* reply, JSCContext* context)
    : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}

ScriptReply::~ScriptReply() {
  // A call nobody answered must still settle the page's promise.
  if (reply_) finish(true, "the call was not answered");
}

void ScriptReply::finish(bool is_error, std::string payload) {
  if (!reply_) return;
  auto pending =
      std::make_unique<Pending>(Pending{std::move(reply_), std::move(context_), is_error, std::move(payload)});
  if (g_main_context_is_owner(g_main_context_default())) {
    pending->deliver();
    return;
  }
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        static_cast<Pending*>(data)->deliver();
        return G_SOURCE_REMOVE;
      },
      give_to_glib(std::move(pending)), &free_owned<Pending>);
}

void ScriptReply::value_json(const std::string& json) { finish(false, json); }

void ScriptReply::error(const std::string& text) { finish(true, text); }

void ScriptReply::bytes(const std::vector<std::uint8_t>& data) {
  // WebKit's reply cannot carry an ArrayBuffer; the page's invoke turns this
  // tagged base64 text back into one.
  GCharPtr b64(g_base64_encode(data.data(), data.size()));
  finish(false, std::string("{\"__varnoketBytes\":\"") + b64.get() + "\"}");
}

}  // namespace varnoket::shell
