#pragma once
// Everything fixed at build time that the shell needs to start: package
// information, the window, the permission lists and the embedded files.

#include "shell/shell.hpp"

namespace varnoket::host {

shell::Context build_context();

// Builds the context on its own thread with an 8 MiB stack and joins it; a
// failure there ends the process with status 101.
shell::Context build_context_on_thread();

}  // namespace varnoket::host
