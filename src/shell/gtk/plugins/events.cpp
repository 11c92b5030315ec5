/*
 * Hands out listener ids and passes emitted events on to the windows as scripts. The page script
 * sets up a registry in the page, and deliver() calls its dispatch(), where the handlers are
 * matched by event name. The handlers themselves stay in the page; the host keeps only their ids,
 * grouped by event.
 */
#include "shell/gtk/plugins/events.hpp"

#include <algorithm>
#include <cctype>

#include "shell/plugin_args.hpp"

namespace varnoket::shell {
namespace {

// Names like "deep-link://new-url": letters, digits and - / : _ only.
bool valid_event_name(const std::string& name) {
  // std::isalnum needs a value in the range of unsigned char, hence the lambda's parameter type; a
  // plain negative char would be undefined behaviour.
  return !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '/' || c == ':' || c == '_';
  });
}

// The target of emit_to: a window's label, given as a text or as an object
// with a "label".
std::string target_label(const nlohmann::ordered_json& target) {
  if (target.is_string()) return target.get<std::string>();
  if (target.is_object() && target.contains("label") && target["label"].is_string())
    return target["label"].get<std::string>();
  // Any other shape gives an empty label, which matches no window that has a named label.
  return {};
}

}  // namespace

Result<void> EventPlugin::setup(Shell& shell) {
  shell_ = &shell;
  return {};
}

std::string EventPlugin::page_script() const {
  return R"JS((() => {
  const handlers = new Map()
  Object.defineProperty(window, '__VARNOKET_EVENTS__', {
    value: Object.freeze({
      add(event, id, handler) {
        handlers.set(id, { event, handler })
      },
      remove(id) {
        handlers.delete(id)
      },
      dispatch(event, payload) {
        for (const [, h] of handlers) {
          if (h.event !== event) continue
          try {
            h.handler(payload)
          } catch (error) {
            console.error('[event]', event, error)
          }
        }
      },
    }),
  })
})())JS";
}

// Both values go into the script as JSON literals: event "a/b" with payload {"n":1} becomes
// dispatch("a/b", {"n":1}). Invalid UTF-8 is replaced instead of making dump() throw, and the ?.
// makes the call do nothing in a page without the registry.
void EventPlugin::deliver(Window& window, const std::string& event, const nlohmann::ordered_json& payload) const {
  const auto text = [](const nlohmann::ordered_json& v) {
    return v.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  };
  window.run_script("window.__VARNOKET_EVENTS__?.dispatch(" + text(event) + ", " + text(payload) + ")");
}

void EventPlugin::handle(std::string_view operation, const std::string& args_json,
                         const std::shared_ptr<Reply>& reply) {
  if (operation != "listen" && operation != "unlisten" && operation != "emit" && operation != "emit_to")
    return Plugin::handle(operation, args_json, reply);
  auto args = PluginArgs::parse(args_json);
  if (!args) return reply->error(args.error());
  auto event = args->text("event");
  if (!event) return reply->error(event.error());
  if (!valid_event_name(*event)) return reply->error("invalid event name \"" + *event + "\"");
  if (operation == "listen") {
    // Ids are shared by all event names: a first listen gets 1 and the next gets 2, even for
    // another event.
    const std::int64_t id = next_id_++;
    listeners_[*event].insert(id);
    return reply->value_json(std::to_string(id));
  }
  if (operation == "unlisten") {
    auto id = args->integer("eventId");
    if (!id) return reply->error(id.error());
    // An unknown event or id is not an error, so removing a listener twice still answers null. An
    // event's entry goes with its last id.
    if (auto it = listeners_.find(*event); it != listeners_.end()) {
      it->second.erase(*id);
      if (it->second.empty()) listeners_.erase(it);
    }
    return reply->value_json("null");
  }
  const auto payload = args->value("payload");
  if (shell_ != nullptr) {
    const std::string only = operation == "emit_to" ? target_label(args->value("target")) : std::string();
    // The context lists the windows by label; one with no Window object at the moment is skipped,
    // and the emitter still gets null.
    for (const auto& spec : shell_->context().windows) {
      if (operation == "emit_to" && spec.label != only) continue;
      if (Window* w = shell_->window(spec.label)) deliver(*w, *event, payload);
    }
  }
  reply->value_json("null");
}

}  // namespace varnoket::shell
