/*
 * Adapts the program's general process runner to the printing code, handing back exit state and
 * cleaned text as one ProcessOutput.
 */
#include "printing/process_runner.hpp"

#include <cerrno>
#include <cstring>

#include "common/process.hpp"
#include "common/utf8.hpp"

namespace varnoket::printing {

Result<ProcessOutput> run_process(const std::vector<std::string>& argv, const EnvOverrides& env) {
  if (argv.empty()) return fail(std::strerror(EINVAL));
  auto run = run_captured(ProcessCommand{argv[0], {argv.begin() + 1, argv.end()}, std::nullopt, env});
  if (!run) return Failure{run.error()};
  // A nonzero exit code still comes back as a value, so callers test success() themselves.
  ProcessOutput result;
  result.signaled = run->signaled;
  result.exit_code = run->exit_code;
  result.out = lossy_utf8(run->out);
  result.err = lossy_utf8(run->err);
  return result;
}

const ProcessRunner& system_runner() {
  // Static, so the returned reference outlives every call.
  static const ProcessRunner runner = run_process;
  return runner;
}

}  // namespace varnoket::printing
