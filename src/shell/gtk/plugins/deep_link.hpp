#pragma once
// Links into the application. The desktop build declares no link scheme, so
// no link ever arrives and there is never a current one.

#include "shell/shell.hpp"

namespace varnoket::shell {

class DeepLinkPlugin final : public Plugin {
 public:
  std::string_view name() const override { return "deep-link"; }
  void handle(std::string_view operation, const std::string& args_json, const std::shared_ptr<Reply>& reply) override {
    if (operation == "get_current") return reply->value_json("null");
    Plugin::handle(operation, args_json, reply);
  }
};

}  // namespace varnoket::shell
