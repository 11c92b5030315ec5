#include "printing/readiness.hpp"

#include <algorithm>
#include <regex>
#include <vector>

#include "printing/print_jobs.hpp"
#include "printing/tool_text.hpp"

namespace varnoket::printing {
namespace {

constexpr std::string_view kReadyText =
    "Всё готово к печати.\nЭтикетки печатает сама система (CUPS), отдельная библиотека не нужна.";

struct QueueState {
  bool paused = false;
  bool refusing = false;
};

std::string joined(const std::vector<std::string>& parts, std::string_view between) {
  std::string out;
  for (const auto& p : parts) out += (out.empty() ? "" : std::string(between)) + p;
  return out;
}

// What is wrong with the queue (after the word "принтер") and the way back.
// Commands only: the CUPS web pages name their buttons in the system's
// language, which this text cannot know.
std::string stopped_text(const std::string& name, QueueState state, std::string_view then) {
  std::vector<std::string> what;
  std::vector<std::string> commands;
  // The commands name the queue an instance prints on.
  const std::string queue(queue_of(name));
  if (state.paused) {
    what.emplace_back("приостановлен");
    commands.emplace_back("«cupsenable " + queue + "»");
  }
  if (state.refusing) {
    what.emplace_back("не принимает задания");
    commands.emplace_back("«cupsaccept " + queue + "»");
  }
  return "«" + name + "» " + joined(what, " и ") + " — этикетки на нем сейчас не напечатаются.\n" + "Включите его " +
         (commands.size() > 1 ? "командами " : "командой ") + joined(commands, " и ") + std::string(then);
}

// A queue chosen in the settings that the system no longer has.
std::string missing_text(const std::string& name, std::string_view then) {
  constexpr std::string_view kGone = "» не найден в системе — его удалили или переименовали.\n";
  constexpr std::string_view kWayBack =
      "Выберите принтер в настройках, в разделе «🖨 Печать "
      "этикеток», "
      "или добавьте его в систему заново "
      "(принтеры системы перечислит команда «lpstat -e»)";
  return "«" + name + std::string(kGone) + std::string(kWayBack) + std::string(then);
}

// Whether the system still has the destination, asked as the printer list
// asks (`lpstat -e`): a driverless printer found on the network, or an
// instance of a queue, is listed there though `lpstat -p` knows no queue of
// that name. None when the list cannot be had.
std::optional<bool> listed(const std::string& name, const ProcessRunner& run) {
  auto asked = run({"lpstat", "-e"}, c_locale());
  if (!asked || !asked->success()) return std::nullopt;
  return lists_destination(asked->out, name);
}

std::optional<std::string> default_destination(const std::vector<std::string_view>& lines) {
  constexpr std::string_view kPrefix = "system default destination: ";
  for (auto line : lines)
    if (line.starts_with(kPrefix)) return std::string(trim(line.substr(kPrefix.size())));
  return std::nullopt;
}

// Lines of `lpstat -p -a` in the C locale: "printer NAME disabled since …"
// and "NAME not accepting requests since …"; a destination is in the state
// of the queue it prints on.
QueueState state_of(const std::string& destination, const std::vector<std::string_view>& lines) {
  const auto name = queue_of(destination);
  QueueState state;
  for (auto line : lines) {
    auto w = words(line);
    if (w.size() >= 3 && w[0] == "printer" && w[1] == name && w[2] == "disabled") state.paused = true;
    if (w.size() >= 4 && w[0] == name && w[1] == "not" && w[2] == "accepting") state.refusing = true;
  }
  return state;
}

}  // namespace

std::string print_readiness(const std::optional<std::string>& printer, const ProcessRunner& run) {
  auto asked = run({"lpstat", "-p", "-a", "-d"}, c_locale());
  // Without the scheduler's word the queue is not judged; printing says what fails.
  if (!asked) return std::string(kReadyText);
  const auto lines = output_lines(asked->out);
  const auto name = printer ? printer : default_destination(lines);
  if (!name) return std::string(kNoPrinterText);
  // A queue removed after it was chosen is not ready.
  if (asked->success() && listed(*name, run) == false)
    return "Принтер " + missing_text(*name, ", затем проверьте снова.");
  const auto state = state_of(*name, lines);
  if (!state.paused && !state.refusing) return std::string(kReadyText);
  return "Принтер " + stopped_text(*name, state, ", затем проверьте снова.");
}

std::optional<std::string> refusal_in_russian(std::string_view lp_error, const std::optional<std::string>& printer,
                                              const ProcessRunner& run) {
  if (lp_error.find("The printer or class does not exist") != std::string_view::npos) {
    // lp says the same when it cannot reach the scheduler at all: the queue
    // is gone only where the scheduler's own list lacks it.
    auto asked = run({"lpstat", "-p"}, c_locale());
    if (!asked || !asked->success()) return std::nullopt;
    if (!printer) return std::string(kNoPrinterText);
    if (listed(*printer, run) != false) return std::nullopt;
    return "Печать не удалась: принтер " + missing_text(*printer, ", затем повторите печать.");
  }
  static const std::regex kRefusal(R"re(Destination "([^"]+)" is not accepting jobs)re");
  std::match_results<std::string_view::const_iterator> m;
  if (!std::regex_search(lp_error.begin(), lp_error.end(), m, kRefusal)) return std::nullopt;
  const std::string name = m[1].str();
  // A queue switched back to taking jobs but still paused would keep them
  // unprinted, so the way back names the pause too.
  QueueState state{false, true};
  if (auto asked = run({"lpstat", "-p", "-a"}, c_locale()))
    state.paused = state_of(name, output_lines(asked->out)).paused;
  return "Печать не удалась: принтер " + stopped_text(name, state, ", затем повторите печать.");
}

}  // namespace varnoket::printing
