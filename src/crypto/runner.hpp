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

// A run waited for to its end with both streams kept in memory (raw bytes).
struct CapturedRun {
  std::string out;
  std::string err;
  int exit_status = 0;  // -1 when the tool was ended by a signal
};

// Failure: the system's error text for a tool that could not be started.
Result<CapturedRun> run_to_end(const ToolCommand& command);

}  // namespace varnoket::crypto
