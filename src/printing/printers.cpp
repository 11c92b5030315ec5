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

// Lines of `lpstat -a` in the C locale: "NAME not accepting requests since …".
std::set<std::string> refusing_queues(const std::vector<std::string_view>& lines) {
  std::set<std::string> out;
  for (auto line : lines) {
    auto w = words(line);
    if (w.size() >= 4 && w[1] == "not" && w[2] == "accepting") out.emplace(w[0]);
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
  auto accepting = run({"lpstat", "-a"}, c_locale());
  const auto refusing = refusing_queues(output_lines(accepting ? accepting->out : std::string()));

  // An instance of a queue ("Office/wide") is in the state of its queue; a
  // destination with no queue yet (a driverless printer found on the
  // network, set up by its first job) has no state to tell.
  std::vector<Printer> printers;
  printers.reserve(queues.size());
  for (const auto& q : queues) {
    const std::string queue(queue_of(q));
    printers.push_back(Printer{q, q, def == q, disabled.count(queue) == 0, refusing.count(queue) == 0});
  }
  return printers;
}

}  // namespace varnoket::printing
