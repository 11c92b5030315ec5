#pragma once
// The application as the page may ask about it: its name, version and
// identifier from the context the shell was started with.

#include "shell/shell.hpp"

namespace varnoket::shell {

class AppPlugin final : public Plugin {
 public:
  std::string_view name() const override { return "app"; }
  Result<void> setup(Shell& shell) override;
  void handle(std::string_view operation, const std::string& args_json, const std::shared_ptr<Reply>& reply) override;

 private:
  const Context* context_ = nullptr;
};

}  // namespace varnoket::shell
