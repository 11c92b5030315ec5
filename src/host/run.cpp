#include "host/run.hpp"

#include <cstring>

#include "host/commands.hpp"
#include "host/context.hpp"
#include "host/downloads.hpp"
#include "shell/gtk/single_instance.hpp"

namespace varnoket::host {
namespace {

// Given only by the test runs that drive the window through WebDriver.
constexpr const char* kAutomationSwitch = "--automation";

std::string dump(const nlohmann::ordered_json& value) {
  return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace

bool invoke_handler(const shell::Invocation& call, const std::shared_ptr<shell::Reply>& reply) {
  CommandEnv env{find_downloads_folder};
  std::optional<Answer> answer;
  if (call.raw_payload) {
    answer = dispatch_command(call.name, CallArgs::raw_payload(), env);
  } else {
    auto args = CallArgs::parse(call.args_json);
    if (!args) {
      if (!is_native_command(call.name)) return false;
      reply->error("invalid args for command `" + call.name + "`: " + args.error());
      return true;
    }
    answer = dispatch_command(call.name, *args, env);
  }
  if (!answer) return false;
  if (const auto* value = std::get_if<nlohmann::ordered_json>(&*answer)) {
    reply->value_json(dump(*value));
  } else if (const auto* failure = std::get_if<Failure>(&*answer)) {
    reply->error(failure->text);
  } else {
    reply->bytes(std::get<RawBytes>(*answer).data);
  }
  return true;
}

void focus_main_on_second_instance(shell::Shell& app, const std::vector<std::string>&, const std::string&) {
  shell::Window* main = app.window("main");
  if (!main) return;
  main->unminimize();
  main->show();
  main->set_focus();
}

void run(int argc, char** argv) {
  shell::Builder builder;
  builder.plugin(std::make_unique<shell::SingleInstancePlugin>(focus_main_on_second_instance,
                                                               std::vector<std::string>(argv, argv + argc)));
  builder.invoke_handler(invoke_handler);
  bool automation = false;
  for (int i = 1; i < argc; ++i) automation = automation || std::strcmp(argv[i], kAutomationSwitch) == 0;
  builder.allow_automation(automation);
  builder.run(build_context_on_thread(), argc, argv);
}

}  // namespace varnoket::host
