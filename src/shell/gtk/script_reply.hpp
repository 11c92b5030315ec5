#pragma once
// A page call's answer through WebKit's script-message reply. Answers may be
// given from any thread; they are carried out on the event loop.

#include <jsc/jsc.h>
#include <webkit2/webkit2.h>

#include "shell/gtk/gobject.hpp"
#include "shell/invocation.hpp"

namespace varnoket::shell {

using MessageReplyPtr = GHolder<WebKitScriptMessageReply, webkit_script_message_reply_unref>;

class ScriptReply final : public Reply {
 public:
  ScriptReply(WebKitScriptMessageReply* reply, JSCContext* context);
  ~ScriptReply() override;
  ScriptReply(const ScriptReply&) = delete;
  ScriptReply& operator=(const ScriptReply&) = delete;

  void value_json(const std::string& json) override;
  void error(const std::string& text) override;
  void bytes(const std::vector<std::uint8_t>& data) override;

 private:
  struct Pending;
  // Takes the WebKit reply (so each call is answered once) and hands it to
  // the event loop with what to answer.
  void finish(bool is_error, std::string payload);

  MessageReplyPtr reply_;
  GObjectPtr<JSCContext> context_;
};

}  // namespace varnoket::shell
