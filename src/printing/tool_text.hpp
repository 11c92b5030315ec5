#pragma once
// Reading the line-oriented output of the CUPS tools.

#include <string>
#include <string_view>
#include <vector>

namespace varnoket::printing {

// Lines end at "\n"; a trailing "\r" is dropped. A final line without "\n" counts.
std::vector<std::string_view> output_lines(std::string_view text);

std::string_view trim(std::string_view text);

// White-space-separated words.
std::vector<std::string_view> words(std::string_view text);

std::string ascii_lower(std::string_view text);

// The queue a destination of `lpstat -e` prints on: an instance "Office/wide"
// (lpoptions' own settings for a queue) prints on Office.
std::string_view queue_of(std::string_view destination);

// Whether `name` is one of the destinations `lpstat -e` printed, one a line.
bool lists_destination(std::string_view lpstat_e_out, std::string_view name);

}  // namespace varnoket::printing
