#include <algorithm>
#include <set>

#include "printing/print_jobs.hpp"
#include "printing/tool_text.hpp"

namespace varnoket::printing {
namespace {

std::optional<std::string> default_queue(const std::vector<std::string_view>& lines,
                                         const std::vector<std::string>& queues) {
  for (auto line : lines) {
    auto colon = line.rfind(':');
    std::string_view last = colon == std::string_view::npos ? line : line.substr(colon + 1);
    last = trim(last);
    if (std::find(queues.begin(), queues.end(), last) != queues.end()) return std::string(last);
  }
  return std::nullopt;
}

std::set<std::string> disabled_queues(const std::vector<std::string_view>& lines) {
  std::set<std::string> out;
  constexpr std::string_view kPrefix = "printer ";
  for (auto line : lines) {
    if (!line.starts_with(kPrefix)) continue;
    auto rest = line.substr(kPrefix.size());
    if (rest.find("disabled") == std::string_view::npos) continue;
    auto w = words(rest);
    if (!w.empty()) out.emplace(w.front());
  }
  return out;
}

}  // namespace

bool has_default_destination(const ProcessRunner& run) {
  auto asked = run({"lpstat", "-d"}, c_locale());
  // Only a plain "no" counts: when lpstat itself fails, lp gets to say why.
  if (!asked || !asked->success()) return true;
  return asked->out.find("no system default destination") == std::string::npos;
}

Result<std::vector<Printer>> get_printers(const ProcessRunner& run) {
  auto listed = run({"lpstat", "-e"}, {});
  if (!listed) return fail("lpstat недоступен (" + listed.error() + "). Установлен ли CUPS?");
  std::vector<std::string> queues;
  for (auto line : output_lines(listed->out)) {
    auto name = trim(line);
    if (!name.empty()) queues.emplace_back(name);
  }
  if (queues.empty()) return std::vector<Printer>{};

  auto states = run({"lpstat", "-p", "-d"}, c_locale());
  const std::string state_text = states ? states->out : std::string();
  const auto lines = output_lines(state_text);
  const auto def = default_queue(lines, queues);
  const auto disabled = disabled_queues(lines);

  std::vector<Printer> printers;
  printers.reserve(queues.size());
  for (const auto& q : queues) printers.push_back(Printer{q, q, def == q, disabled.count(q) == 0});
  return printers;
}

}  // namespace varnoket::printing
