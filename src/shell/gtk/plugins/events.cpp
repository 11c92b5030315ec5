#include "shell/gtk/plugins/events.hpp"

#include <algorithm>
#include <cctype>

#include "shell/plugin_args.hpp"

namespace varnoket::shell {
namespace {

// Names like "deep-link://new-url": letters, digits and - / : _ only.
bool valid_event_name(const std::string& name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '/' || c == ':' || c == '_';
  });
}

}  // namespace

void EventPlugin::handle(std::string_view operation, const std::string& args_json,
                         const std::shared_ptr<Reply>& reply) {
  if (operation != "listen" && operation != "unlisten") return Plugin::handle(operation, args_json, reply);
  auto args = PluginArgs::parse(args_json);
  if (!args) return reply->error(args.error());
  auto event = args->text("event");
  if (!event) return reply->error(event.error());
  if (!valid_event_name(*event)) return reply->error("invalid event name \"" + *event + "\"");
  if (operation == "listen") {
    const std::int64_t id = next_id_++;
    listeners_[*event].insert(id);
    return reply->value_json(std::to_string(id));
  }
  auto id = args->integer("eventId");
  if (!id) return reply->error(id.error());
  if (auto it = listeners_.find(*event); it != listeners_.end()) {
    it->second.erase(*id);
    if (it->second.empty()) listeners_.erase(it);
  }
  reply->value_json("null");
}

}  // namespace varnoket::shell
