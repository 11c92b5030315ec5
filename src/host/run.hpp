#pragma once

#include <memory>
#include <string>
#include <vector>

#include "shell/invocation.hpp"
#include "shell/shell.hpp"

namespace varnoket::host {

// Builds and runs the application; the process ends from the event loop.
[[noreturn]] void run(int argc, char** argv);

// Hands a page call to the command table.
bool invoke_handler(const shell::Invocation& call, const std::shared_ptr<shell::Reply>& reply);

// A later start of the program brings the window to the front.
void focus_main_on_second_instance(shell::Shell& app, const std::vector<std::string>& args, const std::string& cwd);

}  // namespace varnoket::host
