#pragma once
// Whether the printer a label would go to takes and prints jobs: a queue that
// CUPS keeps paused or closed to new jobs looks like any other in the list.

#include <optional>
#include <string>
#include <string_view>

#include "printing/process_runner.hpp"

namespace varnoket::printing {

// The readiness check's answer for `printer` (none: the system's default one):
// the all-ready text, or what stops the queue and how to switch it back on,
// or that the queue is gone from the system.
std::string print_readiness(const std::optional<std::string>& printer, const ProcessRunner& run = system_runner());

// lp's refusal (in the C locale) of `printer` (none: the system's default),
// in Russian with what to do: a queue closed to new jobs, with a pause of the
// same queue named too, or a queue that does not exist; none for other errors.
std::optional<std::string> refusal_in_russian(std::string_view lp_error, const std::optional<std::string>& printer,
                                              const ProcessRunner& run);

}  // namespace varnoket::printing
