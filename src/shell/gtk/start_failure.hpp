#pragma once
// Why the program could not start, said where the worker can see it: a
// worker who starts it from the desktop never sees standard error.

#include <string>

namespace varnoket::shell {

// Writes the text to standard error and, when a display can be opened, shows
// it in a plain message box under the given title until it is closed; then
// ends the process with status 101.
[[noreturn]] void fail_start(const std::string& text, const std::string& title);

}  // namespace varnoket::shell
