#pragma once
// Whether the printer a label would go to takes and prints jobs: a queue that
// CUPS keeps paused or closed to new jobs looks like any other in the list.

#include <optional>
#include <string>
#include <string_view>

#include "printing/process_runner.hpp"

namespace varnoket::printing {

// The readiness check's answer for `printer` (none: the system's default one):
// the all-ready text, or what stops the queue and how to switch it back on.
std::string print_readiness(const std::optional<std::string>& printer, const ProcessRunner& run = system_runner());

// lp's refusal (in the C locale) of a queue closed to new jobs, in Russian,
// with a pause of the same queue named too; none for other errors.
std::optional<std::string> refusal_in_russian(std::string_view lp_error, const ProcessRunner& run);

}  // namespace varnoket::printing
