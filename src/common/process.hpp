#pragma once
// The program's one way to run a child process: an argument vector, never a
// shell; standard input from the null device; no descriptor of ours beyond
// the two output streams; the child in a process group of its own, so that
// killing the group also reaches what it started.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/result.hpp"

namespace varnoket {

struct ProcessCommand {
  // Looked up on the search path when it holds no "/".
  std::filesystem::path program;
  std::vector<std::string> args;
  std::optional<std::filesystem::path> cwd;
  // Variables set (or overridden) on top of the inherited environment.
  std::vector<std::pair<std::string, std::string>> env;
};

// Starts the command with out_fd and err_fd as its output streams. Failure:
// the system's text for why it could not be started.
Result<pid_t> spawn_process(const ProcessCommand& command, int out_fd, int err_fd);

struct CapturedRun {
  std::string out;  // raw bytes
  std::string err;
  int exit_code = -1;     // meaningful only when not ended by a signal
  bool signaled = false;  // ended by a signal
};

// Runs the command to its end, keeping both streams in memory. The run is
// over when the child ends, not when its streams close: a process it left
// behind may hold them open for as long as it likes.
Result<CapturedRun> run_captured(const ProcessCommand& command);

// Waits for a started child to end, at most until the deadline, and reaps
// it. Its wait status, or nothing when the deadline came first (the child is
// then still running). Failure: the system's text.
Result<std::optional<int>> wait_for_child(pid_t pid, std::chrono::steady_clock::time_point deadline);

// Kills a started child with everything in its process group and reaps it.
void kill_child_group(pid_t pid);

}  // namespace varnoket
