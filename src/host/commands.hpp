#pragma once
// The native command table: name lookup, argument decoding and the bodies.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include "host/answer.hpp"
#include "host/arguments.hpp"

namespace varnoket::host {

struct CommandEnv {
  // Asked on every call, as the desktop's folder settings may change.
  std::function<std::optional<std::filesystem::path>()> downloads_folder;
};

// Nothing when the name is not one of the table's; the shell then answers
// "Command {} not found".
std::optional<Answer> dispatch_command(std::string_view name, const CallArgs& args, const CommandEnv& env);

bool is_native_command(std::string_view name);

// No value and 0 give one copy; more than 100 give 100.
std::uint32_t apply_copies_rule(std::optional<std::uint32_t> copies);

}  // namespace varnoket::host
