/*
 * Answers the page's questions about the application by picking one string of the context kept in
 * setup() and sending it as JSON; an unknown operation, or a call before setup(), goes to the base
 * plugin.
 */
#include "shell/gtk/plugins/app.hpp"

#include <nlohmann/json.hpp>

namespace varnoket::shell {

Result<void> AppPlugin::setup(Shell& shell) {
  context_ = &shell.context();
  return {};
}

void AppPlugin::handle(std::string_view operation, const std::string& args_json, const std::shared_ptr<Reply>& reply) {
  const std::string* value = nullptr;
  if (context_ != nullptr) {
    if (operation == "name") value = &context_->product_name;
    if (operation == "version") value = &context_->version;
    if (operation == "identifier") value = &context_->identifier;
  }
  if (value == nullptr) return Plugin::handle(operation, args_json, reply);
  reply->value_json(nlohmann::json(*value).dump());
}

}  // namespace varnoket::shell
