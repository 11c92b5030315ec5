/*
 * Answers any operation with an error by default, so the page's promise is still settled.
 */
#include "shell/shell.hpp"

namespace varnoket::shell {

void Plugin::handle(std::string_view operation, const std::string&, const std::shared_ptr<Reply>& reply) {
  reply->error("plugin " + std::string(name()) + " has no command " + std::string(operation));
}

}  // namespace varnoket::shell
