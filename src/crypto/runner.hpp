#pragma once
// Starting a CryptoPro tool from an argument vector (never through a shell).
// Signing-related runs are bounded: their output goes to "cryptcp.out" and
// "cryptcp.err" in a work folder and a tool that hangs (a password prompt, a
// missing key carrier) is killed after the time limit.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/process.hpp"
#include "common/result.hpp"

namespace varnoket::crypto {

struct ToolCommand {
  std::filesystem::path program;
  std::vector<std::string> args;
  std::optional<std::filesystem::path> cwd;
};

// Both streams decoded; the exit status is not part of it.
struct ToolOutput {
  std::string out;
  std::string err;
};

Result<ToolOutput> run_crypto_tool(const ToolCommand& command, const std::filesystem::path& work_dir,
                                   std::chrono::milliseconds time_limit);

// The same run with its two output files in a private folder of their own
// in `parent`, removed after the run: the names are fixed, so in a shared
// temporary folder another user could otherwise take them first.
Result<ToolOutput> run_crypto_tool_privately(const ToolCommand& command, const std::filesystem::path& parent,
                                             std::chrono::milliseconds time_limit);

// A run waited for to its end (of the tool itself) with both streams kept in
// memory as raw bytes.
// Failure: the system's error text for a tool that could not be started.
Result<CapturedRun> run_to_end(const ToolCommand& command);

}  // namespace varnoket::crypto
