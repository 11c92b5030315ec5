// Against the private cupsd that the test fixture starts (testing/cups):
// queues VnRaw (default, writes what it is sent to out/raw.pdf), VnLabel and
// VnLabelSet (label printer with custom sizes and media tracking), VnCupsPdf
// and VnOff (disabled and closed to jobs), VnPaused (disabled) and VnRefusing
// (closed to jobs).

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <thread>

#include "printing/label_pdf.hpp"
#include "printing/page_sizes.hpp"
#include "printing/print_jobs.hpp"
#include "printing/readiness.hpp"
#include "printing_test_support.hpp"

namespace varnoket::printing {
namespace {

// The way back from a queue the system no longer has.
constexpr std::string_view kChooseOrAdd =
    "Выберите принтер в настройках, в разделе «🖨 Печать "
    "этикеток», "
    "или добавьте его в систему заново "
    "(принтеры системы перечислит команда «lpstat -e»)";

namespace fs = std::filesystem;
using testing::cups_runner;
using testing::cups_state_dir;

class Cupsd : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testing::cups_running()) << "the printing_cupsd_start fixture did not run (use ctest)";
  }
};

// The jobs of VnRaw, until the queue is empty; then what it wrote.
std::string wait_for_raw_output() {
  const auto out = cups_state_dir() / "out" / "raw.pdf";
  // Only ends a hang: cupsd takes its time with a job on a busy machine.
  for (const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(3);
       std::chrono::steady_clock::now() < end;) {
    auto jobs = cups_runner()({"lpstat", "-o", "VnRaw"}, {});
    if (jobs.ok() && testing::read_file(out).size() > 0 && jobs->out.empty()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return testing::read_file(out);
}

TEST_F(Cupsd, ListsQueuesWithDefaultAndDisabled) {
  auto printers = get_printers(cups_runner());
  ASSERT_TRUE(printers.ok()) << printers.error();
  std::map<std::string, Printer> by_name;
  for (const auto& p : *printers) by_name[p.name] = p;
  for (const char* name : {"VnRaw", "VnLabel", "VnLabelSet", "VnOff"}) ASSERT_TRUE(by_name.count(name)) << name;
  EXPECT_TRUE(by_name["VnRaw"].is_default);
  EXPECT_TRUE(by_name["VnRaw"].is_online);
  EXPECT_FALSE(by_name["VnLabel"].is_default);
  EXPECT_FALSE(by_name["VnOff"].is_online);
  EXPECT_TRUE(by_name["VnLabel"].is_online);
}

TEST_F(Cupsd, PrintsFittedLabelsThroughLp) {
  // The jobs share VnRaw's output file, so they run one after another here.
  testing::TempDir dir;
  const auto wide = testing::one_page_pdf("/MediaBox [0 0 200 100]");
  std::vector<std::uint8_t> bytes(wide.begin(), wide.end());
  std::vector<std::vector<std::string>> lp_calls;
  ProcessRunner recording = [&](const std::vector<std::string>& argv, const EnvOverrides& env) {
    if (argv[0] == "lp") lp_calls.push_back(argv);
    return cups_runner()(argv, env);
  };

  // No format: the label file itself, byte for byte; default queue.
  fs::remove(cups_state_dir() / "out" / "raw.pdf");
  ASSERT_TRUE(print_label_bytes(bytes, std::nullopt, std::nullopt, 100, recording).ok());
  EXPECT_EQ(wait_for_raw_output(), wide);
  ASSERT_EQ(lp_calls.size(), 1u);
  ASSERT_EQ(lp_calls[0].size(), 4u);
  EXPECT_EQ(lp_calls[0][1], "-n");
  EXPECT_EQ(lp_calls[0][2], "100");
  EXPECT_TRUE(lp_calls[0][3].find("varnoket-label-") != std::string::npos);
  EXPECT_FALSE(fs::exists(lp_calls[0][3])) << "the label file is removed";

  // With a format: the fitted PDF, the media and fit options.
  struct Case {
    std::optional<std::string> fit_mode;
    std::vector<std::string> options;
  };
  const Case cases[] = {
      {std::nullopt, {"-o", "media=Custom.58x40mm", "-o", "fit-to-page"}},
      {"fill", {"-o", "media=Custom.58x40mm", "-o", "fill"}},
      {"actual", {"-o", "media=Custom.58x40mm"}},
  };
  for (const auto& c : cases) {
    LabelFormat f;
    f.width_mm = 58.4;
    f.height_mm = 40.5;
    f.rotation = 90;
    f.fit_mode = c.fit_mode;
    lp_calls.clear();
    fs::remove(cups_state_dir() / "out" / "raw.pdf");
    auto printed = print_label_bytes(bytes, "VnRaw", f, 2, recording);
    ASSERT_TRUE(printed.ok()) << printed.error();
    // qpdf stamps each document it writes with an /ID made from the clock.
    const std::regex id(R"(/ID \[<[0-9a-f]+><[0-9a-f]+>\])");
    EXPECT_EQ(std::regex_replace(wait_for_raw_output(), id, ""),
              std::regex_replace(prepare_label_pdf(wide, f).value(), id, ""));
    ASSERT_EQ(lp_calls.size(), 1u);
    std::vector<std::string> expected = {"lp", "-d", "VnRaw", "-n", "2"};
    expected.insert(expected.end(), c.options.begin(), c.options.end());
    expected.push_back(lp_calls[0].back());
    EXPECT_EQ(lp_calls[0], expected);
    EXPECT_TRUE(lp_calls[0].back().ends_with("varnoket-ready-" + std::to_string(::getpid()) + ".pdf"));
    EXPECT_FALSE(fs::exists(lp_calls[0].back()));
  }

  // A file whose name begins with "-" is printed, not read as an option.
  const auto dash = dir.path() / "-d.pdf";
  testing::write_file(dash, wide);
  const auto cwd = fs::current_path();
  fs::current_path(dir.path());
  fs::remove(cups_state_dir() / "out" / "raw.pdf");
  auto dashed = print_label_file("-d.pdf", "VnRaw", std::nullopt, 1, recording);
  fs::current_path(cwd);
  ASSERT_TRUE(dashed.ok()) << dashed.error();
  EXPECT_EQ(wait_for_raw_output(), wide);
  EXPECT_EQ(lp_calls.back().back(), "./-d.pdf");
}

TEST_F(Cupsd, PrintFailures) {
  testing::TempDir dir;
  const auto pdf = testing::one_page_pdf("/MediaBox [0 0 200 100]");
  std::vector<std::uint8_t> bytes(pdf.begin(), pdf.end());
  EXPECT_EQ(print_label_bytes(bytes, "Missing", std::nullopt, 1, cups_runner()).error(),
            "Печать не удалась: принтер «Missing» не найден в системе — его удалили или переименовали.\n" +
                std::string(kChooseOrAdd) + ", затем повторите печать.");
  EXPECT_EQ(print_label_bytes({}, "VnRaw", std::nullopt, 1, cups_runner()).error(), "Пустой файл — печатать нечего");
  const std::string html = "<html>404</html>";
  EXPECT_EQ(print_label_bytes({html.begin(), html.end()}, "VnRaw", std::nullopt, 1, cups_runner()).error(),
            "Это не PDF — возможно, ссылка ведёт на страницу с ошибкой");
  EXPECT_EQ(print_label_file(dir.path().string(), "VnRaw", std::nullopt, 1, cups_runner()).error(),
            "Файл не найден: " + dir.path().string());
  LabelFormat f;
  f.width_mm = 58;
  f.height_mm = 40;
  const std::string broken = "%PDF-1.4 but nothing else";
  EXPECT_EQ(print_label_bytes({broken.begin(), broken.end()}, "VnRaw", f, 1, cups_runner())
                .error()
                .rfind("Не удалось разобрать PDF: ", 0),
            0u);

  // lp failing without a word, and lp missing altogether.
  ProcessRunner silent_failure = [](const std::vector<std::string>& argv, const EnvOverrides& env) {
    return run_process(argv[0] == "lp" ? std::vector<std::string>{"false"} : argv, env);
  };
  EXPECT_EQ(print_label_bytes(bytes, "VnRaw", std::nullopt, 1, silent_failure).error(),
            "Печать не удалась: lp вернул ошибку");
  ProcessRunner no_lp = [](const std::vector<std::string>& argv, const EnvOverrides& env) {
    auto args = argv;
    if (args[0] == "lp") args[0] = "varnoket-no-such-program";
    return run_process(args, env);
  };
  EXPECT_EQ(print_label_bytes(bytes, "VnRaw", std::nullopt, 1, no_lp).error(),
            "Не удалось запустить lp: No such file or directory");
}

TEST_F(Cupsd, ReadinessNamesAStoppedQueueAndTheWayBack) {
  const std::string ready =
      "Всё готово к печати.\nЭтикетки печатает сама система (CUPS), отдельная библиотека не нужна.";
  struct Case {
    std::optional<std::string> printer;
    std::string answer;
  };
  const Case cases[] = {
      {std::nullopt, ready},
      {"VnLabel", ready},
      {"VnPaused",
       "Принтер «VnPaused» приостановлен — этикетки на нем сейчас не напечатаются.\nВключите его командой "
       "«cupsenable VnPaused», затем проверьте снова."},
      {"VnRefusing",
       "Принтер «VnRefusing» не принимает задания — этикетки на нем сейчас не напечатаются.\nВключите его "
       "командой «cupsaccept VnRefusing», затем проверьте снова."},
      {"VnOff",
       "Принтер «VnOff» приостановлен и не принимает задания — этикетки на нем сейчас не напечатаются.\nВключите "
       "его командами «cupsenable VnOff» и «cupsaccept VnOff», затем проверьте снова."},
      // Chosen once, and removed from the system since.
      {"VnGone", "Принтер «VnGone» не найден в системе — его удалили или переименовали.\n" + std::string(kChooseOrAdd) +
                     ", затем проверьте снова."},
  };
  for (const auto& c : cases)
    EXPECT_EQ(print_readiness(c.printer, cups_runner()), c.answer) << c.printer.value_or("the default");
}

// The readiness check asks after a destination as the printer list names it:
// an instance of a queue (lpoptions' own settings for it) is listed by
// `lpstat -e` though `lpstat -p` knows only its queue, as a driverless printer
// found on the network is listed before its first job makes its queue. Each
// listed printer's state is what lpstat says of its queue.
TEST_F(Cupsd, ReadinessAgreesWithThePrinterList) {
  testing::TempDir home;
  fs::create_directories(home.path() / ".cups");
  testing::write_file(home.path() / ".cups" / "lpoptions",
                      "Dest VnRaw/wide media=Custom.58x40mm\nDest VnPaused/wide\n");
  ProcessRunner run = [&home](const std::vector<std::string>& argv, const EnvOverrides& env) {
    EnvOverrides all = env;
    all.emplace_back("CUPS_SERVER", (cups_state_dir() / "cups.sock").string());
    all.emplace_back("HOME", home.path().string());
    all.emplace_back("CUPS_SERVERROOT", (cups_state_dir() / "etc").string());
    return run_process(argv, all);
  };
  auto printers = get_printers(run);
  ASSERT_TRUE(printers.ok()) << printers.error();
  std::map<std::string, Printer> by_name;
  for (const auto& p : *printers) by_name[p.name] = p;
  struct Case {
    std::string name;
    bool online, accepting;
    std::string readiness;
  };
  const std::string ready =
      "Всё готово к печати.\nЭтикетки печатает сама система (CUPS), отдельная библиотека не нужна.";
  const Case cases[] = {
      {"VnRaw/wide", true, true, ready},
      {"VnPaused/wide", false, true,
       "Принтер «VnPaused/wide» приостановлен — этикетки на нем сейчас не напечатаются.\nВключите его командой "
       "«cupsenable VnPaused», затем проверьте снова."},
      {"VnPaused", false, true, ""},
      {"VnRefusing", true, false, ""},
      {"VnOff", false, false, ""},
      {"VnLabel", true, true, ready},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(by_name.count(c.name));
    EXPECT_EQ(by_name[c.name].is_online, c.online);
    EXPECT_EQ(by_name[c.name].is_accepting, c.accepting);
    if (!c.readiness.empty()) {
      EXPECT_EQ(print_readiness(c.name, run), c.readiness);
    }
  }
}

TEST_F(Cupsd, RefusalsAreExplainedOnARussianDesktop) {
  // The desktop's language, as the program inherits it; the lp of such a
  // desktop answers in Russian unless told otherwise.
  ProcessRunner russian = [](const std::vector<std::string>& argv, const EnvOverrides& env) {
    EnvOverrides all{{"LANG", "ru_RU.UTF-8"}, {"LC_ALL", "ru_RU.UTF-8"}};
    all.insert(all.end(), env.begin(), env.end());
    return cups_runner()(argv, all);
  };
  struct Case {
    const char* printer;
    std::string answer;
  };
  const Case cases[] = {
      {"VnRefusing",
       "Печать не удалась: принтер «VnRefusing» не принимает задания — этикетки на нем сейчас не напечатаются.\n"
       "Включите его командой «cupsaccept VnRefusing», затем повторите печать."},
      {"VnOff",
       "Печать не удалась: принтер «VnOff» приостановлен и не принимает задания — этикетки на нем сейчас не "
       "напечатаются.\nВключите его командами «cupsenable VnOff» и «cupsaccept VnOff», затем повторите печать."},
      {"VnGone", "Печать не удалась: принтер «VnGone» не найден в системе — его удалили или переименовали.\n" +
                     std::string(kChooseOrAdd) + ", затем повторите печать."},
  };
  const auto pdf = testing::one_page_pdf("/MediaBox [0 0 200 100]");
  for (const auto& c : cases)
    EXPECT_EQ(print_label_bytes({pdf.begin(), pdf.end()}, c.printer, std::nullopt, 1, russian).error(), c.answer);
}

TEST_F(Cupsd, NoSchedulerGivesTheToolsWords) {
  ProcessRunner nowhere = [](const std::vector<std::string>& argv, const EnvOverrides& env) {
    EnvOverrides all = env;
    all.emplace_back("CUPS_SERVER", (cups_state_dir() / "no-such.sock").string());
    return run_process(argv, all);
  };
  const auto pdf = testing::one_page_pdf("/MediaBox [0 0 200 100]");
  auto printed = print_label_bytes({pdf.begin(), pdf.end()}, "VnRaw", std::nullopt, 1, nowhere);
  ASSERT_FALSE(printed.ok());
  EXPECT_EQ(printed.error().rfind("Печать не удалась: lp: ", 0), 0u) << printed.error();
  auto printers = get_printers(nowhere);
  ASSERT_TRUE(printers.ok());
  EXPECT_TRUE(printers->empty());
  EXPECT_EQ(get_page_size("VnLabel", nowhere).error(), "Принтер не сообщил размеры страницы");
}

TEST_F(Cupsd, ReadsThePageSizeOfALabelPrinter) {
  auto info = get_page_size("VnLabel", cups_runner());
  ASSERT_TRUE(info.ok()) << info.error();
  EXPECT_EQ(info->current, "w288h432");
  EXPECT_NEAR(*info->width_mm, 101.6, 1e-9);
  EXPECT_NEAR(*info->height_mm, 152.4, 1e-9);
  EXPECT_TRUE(info->supports_custom);
  ASSERT_TRUE(info->media);
  EXPECT_EQ(info->media->option, "MediaTracking");
  EXPECT_EQ(info->media->current, "Continuous");
  EXPECT_EQ(info->media->gap_choice, "Web");
}

TEST_F(Cupsd, SetsACustomSizeAndGapSensing) {
  std::vector<std::vector<std::string>> calls;
  ProcessRunner recording = [&](const std::vector<std::string>& argv, const EnvOverrides& env) {
    calls.push_back(argv);
    return cups_runner()(argv, env);
  };
  auto info = set_page_size("VnLabelSet", 58, 40, recording);
  ASSERT_TRUE(info.ok()) << info.error();
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(calls[2], (std::vector<std::string>{"lpoptions", "-p", "VnLabelSet", "-o", "MediaTracking=Web"}));
  ASSERT_TRUE(info->media);
  EXPECT_EQ(info->media->current, "Web");
  // Read back as the numbers the queue holds, not as the driver's placeholder.
  EXPECT_EQ(info->current, "Custom.58x40mm");
  ASSERT_TRUE(info->width_mm && info->height_mm);
  EXPECT_NEAR(*info->width_mm, 58, 1e-9);
  EXPECT_NEAR(*info->height_mm, 40, 1e-9);
  auto again = get_page_size("VnLabelSet", cups_runner());
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_EQ(again->current, "Custom.58x40mm");
  auto saved = cups_runner()({"lpoptions", "-p", "VnLabelSet"}, {});
  ASSERT_TRUE(saved.ok());
  EXPECT_NE(saved->out.find("PageSize=Custom.58x40mm"), std::string::npos) << saved->out;

  // Asked again, the gap sensing is already on: no run switches it.
  calls.clear();
  auto larger = set_page_size("VnLabelSet", 100, 150, recording);
  ASSERT_TRUE(larger.ok()) << larger.error();
  EXPECT_EQ(calls.size(), 4u);
  EXPECT_EQ(larger->current, "Custom.100x150mm");
  cups_runner()({"lpoptions", "-x", "VnLabelSet"}, {}).value();
}

}  // namespace
}  // namespace varnoket::printing
