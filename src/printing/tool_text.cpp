/*
 * Splits tool output into lines and words without copying it: apart from ascii_lower, the
 * functions that return text give views into the caller's buffer, which must outlive them.
 * lists_destination is built on output_lines and trim. White space and letter case are plain
 * ASCII, whatever the locale.
 */
#include "printing/tool_text.hpp"

namespace varnoket::printing {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

std::vector<std::string_view> output_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  // "a\r\n\nb" gives "a", "" and "b": blank lines are kept, but a final "\n" adds no line.
  while (!text.empty()) {
    auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && is_space(text[i])) ++i;
    std::size_t start = i;
    while (i < text.size() && !is_space(text[i])) ++i;
    if (i > start) out.push_back(text.substr(start, i - start));
  }
  return out;
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Without a "/", find gives npos and substr returns the whole name.
std::string_view queue_of(std::string_view destination) { return destination.substr(0, destination.find('/')); }

bool lists_destination(std::string_view lpstat_e_out, std::string_view name) {
  // The whole name must match, case included: a line "Office/wide" does not list "Office".
  for (auto line : output_lines(lpstat_e_out))
    if (trim(line) == name) return true;
  return false;
}

}  // namespace varnoket::printing
