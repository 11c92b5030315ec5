#pragma once
// The page's calls through the bridge: who may call, what a call is made
// of, and where it goes (the shell's own answer whether the window's keys
// reached the page, a plugin the permission lists let through, or the
// host's handler).

#include <webkit2/webkit2.h>

#include <memory>
#include <vector>

#include "shell/shell.hpp"

namespace varnoket::shell {

class BridgeDispatch {
 public:
  // The routes are kept by reference and outlive every view.
  BridgeDispatch(const Permissions& permissions, const std::vector<std::unique_ptr<Plugin>>& plugins,
                 const InvokeHandler& handler)
      : permissions_(permissions), plugins_(plugins), handler_(handler) {}

  // Registers the bridge's handler on content, the content manager of view,
  // and answers its calls.
  void listen(WebKitUserContentManager* content, WebKitWebView* view) const;

  // Answers one message of view's page through reply.
  void dispatch(WebKitWebView* view, JSCValue* message, const std::shared_ptr<Reply>& reply) const;

 private:
  void route(const Invocation& call, const std::shared_ptr<Reply>& reply) const;

  const Permissions& permissions_;
  const std::vector<std::unique_ptr<Plugin>>& plugins_;
  const InvokeHandler& handler_;
};

}  // namespace varnoket::shell
