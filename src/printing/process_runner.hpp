#pragma once
// Running the CUPS command-line tools through the program's one process
// runner: both output streams captured, the run over when the tool ends.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/result.hpp"

namespace varnoket::printing {

struct ProcessOutput {
  int exit_code = 0;      // meaningful only when not killed by a signal
  bool signaled = false;  // ended by a signal
  std::string out;        // UTF-8, invalid sequences replaced by U+FFFD
  std::string err;        // the same for the error stream

  bool success() const { return !signaled && exit_code == 0; }
};

// Variables set (or overridden) on top of the inherited environment.
using EnvOverrides = std::vector<std::pair<std::string, std::string>>;

// The CUPS tools answer in the caller's language, and the program reads their
// English words: every tool whose words are read runs with these.
inline const EnvOverrides& c_locale() {
  static const EnvOverrides env{{"LC_ALL", "C"}, {"LANG", "C"}};
  return env;
}

// argv[0] is looked up on the search path. A failure is the system's text for
// why the program could not be started.
using ProcessRunner =
    std::function<Result<ProcessOutput>(const std::vector<std::string>& argv, const EnvOverrides& env)>;

Result<ProcessOutput> run_process(const std::vector<std::string>& argv, const EnvOverrides& env);

// The runner the host uses: run_process itself.
const ProcessRunner& system_runner();

}  // namespace varnoket::printing
