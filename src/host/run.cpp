/*
 * Starts the application and connects page calls to the command table. run reads the command line
 * and the environment, fills in the plugin options, registers plugins and handlers on the builder
 * and then enters the event loop. From there invoke_handler receives page calls, decodes the
 * arguments, dispatches them and sends the Answer through the Reply. focus_main_on_second_instance
 * is the callback of the single-instance plugin.
 */
#include "host/run.hpp"

#include <cstdlib>
#include <cstring>

#include "host/commands.hpp"
#include "host/context.hpp"
#include "host/deployment.hpp"
#include "host/downloads.hpp"
#include "shell/gtk/application.hpp"
#include "shell/gtk/plugins/app.hpp"
#include "shell/gtk/plugins/deep_link.hpp"
#include "shell/gtk/plugins/events.hpp"
#include "shell/gtk/plugins/haptics.hpp"
#include "shell/gtk/plugins/http.hpp"
#include "shell/gtk/plugins/opener.hpp"
#include "shell/gtk/plugins/os.hpp"
#include "shell/gtk/plugins/pictures.hpp"
#include "shell/gtk/plugins/store.hpp"
#include "shell/gtk/single_instance.hpp"

namespace varnoket::host {
namespace {

// Given only by the test runs that drive the window through WebDriver.
constexpr const char* kAutomationSwitch = "--automation";

// Test runs (and only they) may trust a test certificate authority and
// record the addresses handed to the desktop instead of opening them.
constexpr const char* kTestCaFile = "VARNOKET_TEST_CA_FILE";
constexpr const char* kTestOpenerLog = "VARNOKET_TEST_OPENER_LOG";

// Without the automation switch the variable is not read at all. An empty value counts as unset.
const char* test_setting(bool automation, const char* name) {
  const char* v = automation ? std::getenv(name) : nullptr;
  return v && *v ? v : nullptr;
}

// Text that is not valid UTF-8 gets replacement characters, where the default setting would throw.
// Other non-ASCII text stays unescaped.
std::string dump(const nlohmann::ordered_json& value) {
  return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace

// Returning false means that the name is not in the table and nothing was sent. Returning true
// means that exactly one reply was made, be it a value, an error or bytes.
bool invoke_handler(const shell::Invocation& call, const std::shared_ptr<shell::Reply>& reply) {
  // The function itself is passed, not its result, so the settings file is read just for commands
  // that need the folder.
  CommandEnv env{find_downloads_folder};
  std::optional<Answer> answer;
  if (call.raw_payload) {
    answer = dispatch_command(call.name, CallArgs::raw_payload(), env);
  } else {
    auto args = CallArgs::parse_for(call.name, call.args_json);
    if (!args) {
      // An unknown name must return false even when its arguments are malformed, so that it is
      // treated as not found and not as a bad call.
      if (!is_native_command(call.name)) return false;
      reply->error(args.error());
      return true;
    }
    CallArgs decoded = std::move(args).value();
    // Byte arguments arrive apart from the JSON text and must be added before dispatch, so that
    // the handlers find them by key.
    for (const auto& [key, bytes] : call.byte_args) decoded.put_bytes(key, bytes);
    answer = dispatch_command(call.name, decoded, env);
  }
  if (!answer) return false;
  if (const auto* value = std::get_if<nlohmann::ordered_json>(&*answer)) {
    reply->value_json(dump(*value));
  } else if (const auto* failure = std::get_if<Failure>(&*answer)) {
    reply->error(failure->text);
  } else {
    // The variant has no other case left here. Bytes go out as they are, as with the rendered test
    // page, and not as JSON.
    reply->bytes(std::get<RawBytes>(*answer).data);
  }
  return true;
}

void focus_main_on_second_instance(shell::Shell& app, const std::vector<std::string>&, const std::string&) {
  shell::Window* main = app.window("main");
  if (!main) return;
  // Focus comes last, after the window has been restored and shown. Without a main window the
  // second start has no effect here.
  main->unminimize();
  main->show();
  main->set_focus();
}

void run(int argc, char** argv) {
  bool automation = false;
  // Starts at 1 to skip the program name and needs an exact match. Finding the switch once is
  // enough, wherever it stands.
  for (int i = 1; i < argc; ++i) automation = automation || std::strcmp(argv[i], kAutomationSwitch) == 0;
  const Deployment deployment = deployment_from_environment(compiled_deployment(), std::getenv);

  shell::HttpOptions http;
  shell::PictureOptions pictures;
  http.hosts = http_hosts(deployment);
  // Both option sets get the same certificate file, so that fetches and pictures trust the same
  // test server. They must be complete before they are moved into their plugins below.
  if (const char* ca = test_setting(automation, kTestCaFile)) http.ca_file = pictures.ca_file = ca;
  const char* opener_log = test_setting(automation, kTestOpenerLog);

  shell::Builder builder;
  builder.plugin(std::make_unique<shell::SingleInstancePlugin>(focus_main_on_second_instance,
                                                               std::vector<std::string>(argv, argv + argc)));
  builder.plugin(std::make_unique<shell::AppPlugin>());
  builder.plugin(std::make_unique<shell::DeepLinkPlugin>());
  builder.plugin(std::make_unique<shell::HttpPlugin>(std::move(http)));
  builder.plugin(std::make_unique<shell::PicturePlugin>(std::move(pictures)));
  // opener_log can be set in automation runs alone, so a normal start uses the desktop launcher.
  builder.plugin(std::make_unique<shell::OpenerPlugin>(opener_log ? shell::recording_launcher(opener_log)
                                                                  : shell::desktop_launcher()));
  builder.plugin(std::make_unique<shell::StorePlugin>());
  builder.plugin(std::make_unique<shell::HapticsPlugin>());
  builder.plugin(std::make_unique<shell::OsPlugin>());
  // The shell's own event service rather than a plugin of its own.
  builder.plugin(std::make_unique<shell::EventPlugin>());
  builder.page_script(deployment_page_script(deployment));
  builder.invoke_handler(invoke_handler);
  builder.allow_automation(automation);
  // Must stay the last step: the plugins, page script and handler have to be registered before the
  // loop starts, and run is declared not to return. A context that can't be built ends the process
  // before a window opens.
  builder.run(build_context_on_thread(), argc, argv);
}

}  // namespace varnoket::host
