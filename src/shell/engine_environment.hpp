#pragma once
// Settings the engine's processes read from the environment they inherit from
// the host. Each goes ahead of whatever the user set in the same variable, so
// that the user's own, read after it, still wins.

#include <string>

namespace varnoket::shell {

// The variable's value for the engine: ours, then the user's; where the value
// is a single one, the user's alone if set. A variable the host sets nothing
// in keeps the user's value.
std::string engine_setting(const std::string& variable, const char* users);

// Sets every one of them: call it before the first engine process starts.
void prepare_engine_environment();

}  // namespace varnoket::shell
