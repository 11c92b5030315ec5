#pragma once
// What the page may know of the computer: the platform and processor
// architecture placed in every page before it runs; the host name, OS
// family, type and version, locale and executable extension on request.

#include "shell/shell.hpp"

namespace varnoket::shell {

class OsPlugin final : public Plugin {
 public:
  std::string_view name() const override { return "os"; }
  std::string page_script() const override;
  void handle(std::string_view operation, const std::string& args_json, const std::shared_ptr<Reply>& reply) override;
};

}  // namespace varnoket::shell
