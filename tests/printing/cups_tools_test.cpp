// Reading the CUPS tools' output: queue lists and option lines as the tools
// print them, fed through a stand-in runner that records each call.

#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "printing/page_sizes.hpp"
#include "printing/print_jobs.hpp"

namespace varnoket::printing {
namespace {

// The way back from a queue the system no longer has.
constexpr std::string_view kChooseOrAdd =
    "Выберите принтер в настройках, в разделе «🖨 Печать "
    "этикеток», "
    "или добавьте его в систему заново "
    "(принтеры системы перечислит команда «lpstat -e»)";

// Holds copies, so the arguments can be checked after the code under test has dropped its own.
struct Call {
  std::vector<std::string> argv;
  EnvOverrides env;
};

// Answers each program (argv[0] plus argv[1]) with canned output.
struct ScriptedTools {
  // Keyed by the first two words only: "lpstat -p" also answers "lpstat -p -d", and "lpoptions -p"
  // answers both setting and listing.
  std::map<std::string, ProcessOutput> outputs;
  std::vector<Call> calls;

  // The runner keeps a pointer to this object, so the object must outlive it and stay in place.
  // argv needs at least two entries. Outputs are looked up at call time, so a test may change them
  // between calls.
  ProcessRunner runner() {
    return [this](const std::vector<std::string>& argv, const EnvOverrides& env) -> Result<ProcessOutput> {
      // Recorded before the lookup, so a program that cannot be started is counted as well.
      calls.push_back({argv, env});
      auto it = outputs.find(argv[0] + " " + argv[1]);
      // No entry stands for a program that cannot be started; one that ran and refused is scripted
      // with an exit code instead.
      if (it == outputs.end()) return fail("No such file or directory");
      return it->second;
    };
  }
};

// Sets the standard output only; the error text and exit code keep their defaults, which pass for
// a successful run.
ProcessOutput printed(std::string out) {
  ProcessOutput o;
  o.out = std::move(out);
  return o;
}

TEST(GetPrinters, QueuesDefaultAndDisabled) {
  ScriptedTools tools;
  // The blank line is dropped and the spaces and carriage return around Zebra are trimmed, but the
  // repeated Office stays. That makes five entries, with Zebra/wide at index 3.
  tools.outputs["lpstat -e"] = printed("Office\n\n  Zebra \r\nOffice\nZebra/wide\nNearby_Label\n");
  // The indented reason below a printer line is not a queue of its own, and the default comes from
  // the last line.
  tools.outputs["lpstat -p"] = printed(
      "printer Office is idle.  enabled since Mon\n"
      "printer Zebra disabled since Mon -\n\tPaused\n"
      "system default destination: Office\n");
  // Running and accepting are separate states: Office is idle but closed to jobs, Zebra is
  // disabled but still takes them.
  tools.outputs["lpstat -a"] =
      printed("Office not accepting requests since Mon -\n\tRejecting Jobs\nZebra accepting requests since Mon\n");
  auto printers = get_printers(tools.runner());
  ASSERT_TRUE(printers.ok()) << printers.error();
  ASSERT_EQ(printers->size(), 5u);
  EXPECT_EQ((*printers)[0].name, "Office");
  EXPECT_EQ((*printers)[0].display_name, "Office");
  EXPECT_TRUE((*printers)[0].is_default);
  EXPECT_TRUE((*printers)[0].is_online);
  EXPECT_EQ((*printers)[1].name, "Zebra");
  EXPECT_FALSE((*printers)[1].is_default);
  EXPECT_FALSE((*printers)[1].is_online);
  // Closed to jobs, as lpstat -a says; an instance is in its queue's state;
  // a driverless destination with no queue yet has none to tell.
  EXPECT_FALSE((*printers)[0].is_accepting);
  EXPECT_TRUE((*printers)[1].is_accepting);
  EXPECT_EQ((*printers)[3].name, "Zebra/wide");
  EXPECT_FALSE((*printers)[3].is_online);
  EXPECT_TRUE((*printers)[3].is_accepting);
  EXPECT_TRUE((*printers)[4].is_online);
  EXPECT_TRUE((*printers)[4].is_accepting);
  ASSERT_EQ(tools.calls.size(), 3u);
  EXPECT_EQ(tools.calls[1].argv, (std::vector<std::string>{"lpstat", "-p", "-d"}));
  // The words of these two listings are parsed, so they must be in English whatever the user's
  // language. The first call returns bare names and needs no override.
  EXPECT_EQ(tools.calls[1].env, (EnvOverrides{{"LC_ALL", "C"}, {"LANG", "C"}}));
  EXPECT_EQ(tools.calls[2].argv, (std::vector<std::string>{"lpstat", "-a"}));
  EXPECT_EQ(tools.calls[2].env, (EnvOverrides{{"LC_ALL", "C"}, {"LANG", "C"}}));
  EXPECT_TRUE(tools.calls[0].env.empty());
}

// With no queues there is no state to ask for, so the second and third lpstat runs are skipped.
TEST(GetPrinters, EmptyListRunsOneToolAndMissingToolsReport) {
  ScriptedTools tools;
  tools.outputs["lpstat -e"] = printed("");
  auto none = get_printers(tools.runner());
  ASSERT_TRUE(none.ok());
  EXPECT_TRUE(none->empty());
  EXPECT_EQ(tools.calls.size(), 1u);

  ScriptedTools no_default;
  no_default.outputs["lpstat -e"] = printed("Office\n");
  // This line contains the words "system default destination" yet names none. "lpstat -a" is not
  // scripted here, so its failure to start must not cost the caller the list.
  no_default.outputs["lpstat -p"] = printed("no system default destination\n");
  EXPECT_FALSE(get_printers(no_default.runner())->front().is_default);

  // The first listing is the one that cannot be missed: if it does not start, the whole call fails
  // with a hint about CUPS.
  ScriptedTools missing;
  EXPECT_EQ(get_printers(missing.runner()).error(),
            "lpstat недоступен (No such file or directory). Установлен ли CUPS?");
}

// A star before a choice marks it as current; a star after it does not. Custom sizes count as
// supported if any choice starts with "Custom.", current or not.
TEST(PageSizeOptions, SizesFromChoiceNames) {
  struct Case {
    std::string line;
    std::string current;
    std::optional<double> width, height;
    bool custom;
  };
  // Inches are multiplied by 25.4, so 4x6in is 101.6 by 152.4 mm. Points are divided by 72 first:
  // 288 / 72 = 4 and 432 / 72 = 6 inches, the same size. Blanks end a choice, so "Custom. 58 x 40
  // mm" leaves just "Custom." without a size, and names such as Letter or w288 give none either.
  const Case cases[] = {
      {"PageSize/Media Size: *Custom.58x40mm w288h432 Custom.WIDTHxHEIGHT", "Custom.58x40mm", 58, 40, true},
      {"PageSize/Media Size: Custom.4x6in*", "", std::nullopt, std::nullopt, true},
      {"PageSize/Media Size: **Custom.4x6in", "Custom.4x6in", 101.6, 152.4, true},
      // Without a unit, and in wNNNhMMM names, CUPS counts points.
      {"PageSize/Media Size: *Custom.288x432", "Custom.288x432", 101.6, 152.4, true},
      {"pagesize/Media Size: *w288h432 w162h113", "w288h432", 101.6, 152.4, false},
      {"PageSize/Media Size: *Custom. 58 x 40 mm", "Custom.", std::nullopt, std::nullopt, true},
      {"PageSize/Media Size: *Letter A4", "Letter", std::nullopt, std::nullopt, false},
      {"PageSize/Media Size: *w288 A4", "w288", std::nullopt, std::nullopt, false},
      {"PageSize/Media Size: A4 Letter", "", std::nullopt, std::nullopt, false},
  };
  for (const auto& c : cases) {
    // Another option comes first, so the line has to be found by its keyword, which one row writes
    // in lower case.
    auto info = parse_page_size_options("Resolution/Resolution: *203dpi\n" + c.line + "\n");
    ASSERT_TRUE(info.ok()) << c.line;
    EXPECT_EQ(info->current, c.current) << c.line;
    EXPECT_EQ(info->supports_custom, c.custom) << c.line;
    // Must stop the test on a mismatch, because the optionals are dereferenced just below.
    ASSERT_EQ(info->width_mm.has_value(), c.width.has_value()) << c.line;
    if (c.width) {
      EXPECT_NEAR(*info->width_mm, *c.width, 1e-9) << c.line;
      EXPECT_NEAR(*info->height_mm, *c.height, 1e-9) << c.line;
    }
  }
  // A listing without a page size line is an error, not a record with empty fields.
  EXPECT_EQ(parse_page_size_options("Resolution/Resolution: *203dpi\n").error(), "Принтер не сообщил размеры страницы");
}

TEST(PageSizeOptions, MediaTrackingLine) {
  // The option is recognised despite its "ze" prefix and is returned with it, since that is the
  // name the queue knows. "web" among the page sizes and "Gap" under another option must not be
  // taken for its choices.
  auto info = parse_page_size_options(
      "PageSize/Media Size: *w288h432 web\n"
      "Darkness/Darkness: *10 20\n"
      "zeMediaTracking/Media Tracking: *Continuous Web Mark\n"
      "Other/Other: *Gap\n");
  ASSERT_TRUE(info.ok());
  ASSERT_TRUE(info->media);
  EXPECT_EQ(info->media->option, "zeMediaTracking");
  EXPECT_EQ(info->media->current, "Continuous");
  EXPECT_EQ(info->media->gap_choice, "Web");

  // Neither MediaType nor plain Media is a tracking option, even with Web among the choices.
  auto none = parse_page_size_options("PageSize/Media Size: *A4\nMediaType/Type: *Plain Gloss\nMedia: Web Mark\n");
  ASSERT_TRUE(none.ok());
  EXPECT_FALSE(none->media);
}

TEST(SetPageSize, RefusesSizesOutsideTheLimitsWithoutRunningAnything) {
  ScriptedTools tools;
  // 9.99 and 1000.01 lie just outside the limits. NaN compares false with any number, so a check
  // that only looks for "below 10 or above 1000" would let it through.
  for (auto [w, h] : {std::pair{9.99, 40.0}, {58.0, 1000.01}, {NAN, 40.0}, {58.0, -INFINITY}}) {
    EXPECT_EQ(set_page_size("Zebra", w, h, tools.runner()).error(), "Размер вне разумных пределов: от 10 до 1000 мм");
  }
  EXPECT_TRUE(tools.calls.empty());
}

TEST(SetPageSize, LeavesGapSensingAloneWhenItIsOn) {
  ScriptedTools tools;
  // The starred WEB is the current choice and matches whatever its case, so no call to switch the
  // sensing is due.
  tools.outputs["lpoptions -p"] =
      printed("PageSize/Media Size: *Custom.58x40mm\nMediaTracking/Media: Continuous *WEB\n");
  // 1000 is still within the limits, and 58.5 is sent as 58: the size goes to the tool in whole
  // millimetres, and a half does not go up.
  auto info = set_page_size("Zebra", 1000, 58.5, tools.runner());
  ASSERT_TRUE(info.ok()) << info.error();
  ASSERT_EQ(tools.calls.size(), 3u);
  EXPECT_EQ(tools.calls[0].argv,
            (std::vector<std::string>{"lpoptions", "-p", "Zebra", "-o", "PageSize=Custom.1000x58mm"}));
  EXPECT_EQ(tools.calls[1].argv, (std::vector<std::string>{"lpoptions", "-p", "Zebra", "-l"}));
}

// lp runs first, and only its refusal leads to questions to lpstat. The answer combines lp's words
// with the state of the queue, so that the user gets the command that helps.
TEST(PrintLabel, LpRunsInTheCLocaleAndARefusalNamesEveryWayBack) {
  const std::string refusing = "lp: Destination \"Zebra\" is not accepting jobs.\n";
  // Shared by the rows where only cupsaccept is needed, including the one where lpstat cannot be
  // started: lp's own words already say that the queue is closed.
  const std::string closed_text =
      "Печать не удалась: принтер «Zebra» не принимает задания — этикетки на нем сейчас не напечатаются.\n"
      "Включите его командой «cupsaccept Zebra», затем повторите печать.";
  struct Case {
    const char* what;
    std::string lp_error;
    std::optional<std::string> lpstat;  // none: lpstat cannot be started
    std::string answer;
  };
  // Zebra2 being paused must not count for Zebra, so names are compared whole. The last but two
  // and the last but one rows have the same words from lp; only a working lpstat that does not
  // list Zebra proves that the queue is gone, otherwise lp's message is passed on as it is.
  const Case cases[] = {
      {"closed to jobs", refusing,
       "printer Zebra is idle.  enabled since Mon\nZebra not accepting requests since Mon -\n\tRejecting Jobs\n",
       closed_text},
      {"closed to jobs and paused", refusing,
       "printer Office disabled since Mon -\n\tPaused\nprinter Zebra disabled since Mon -\n\tPaused\n"
       "Zebra not accepting requests since Mon -\n\tPaused\n",
       "Печать не удалась: принтер «Zebra» приостановлен и не принимает задания — этикетки на нем сейчас не "
       "напечатаются.\nВключите его командами «cupsenable Zebra» и «cupsaccept Zebra», затем повторите печать."},
      {"another queue paused", refusing,
       "printer Zebra2 disabled since Mon -\nZebra not accepting requests since Mon -\n", closed_text},
      {"the queues' states unknown", refusing, std::nullopt, closed_text},
      {"a queue that is gone", "lp: Error - The printer or class does not exist.\n", "printer Office is idle.\n",
       "Печать не удалась: принтер «Zebra» не найден в системе — его удалили или переименовали.\n" +
           std::string(kChooseOrAdd) + ", затем повторите печать."},
      // lp's words when it cannot reach the scheduler at all.
      {"the scheduler away", "lp: Error - The printer or class does not exist.\n", std::nullopt,
       "Печать не удалась: lp: Error - The printer or class does not exist."},
      {"any other refusal", "lp: Error - Unsupported document-format \"x\".\n", "",
       "Печать не удалась: lp: Error - Unsupported document-format \"x\"."},
  };
  const std::string pdf = "%PDF-1.4\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedTools tools;
    ProcessOutput refused;
    refused.exit_code = 1;
    refused.err = c.lp_error;
    tools.outputs["lp -d"] = refused;
    // Without these entries both lpstat calls fail to start. The -e list holds Office alone, which
    // is what makes Zebra a missing queue in the row about one that is gone.
    if (c.lpstat) {
      tools.outputs["lpstat -p"] = printed(*c.lpstat);
      tools.outputs["lpstat -e"] = printed("Office\n");
    }
    EXPECT_EQ(print_label_bytes({pdf.begin(), pdf.end()}, "Zebra", std::nullopt, 1, tools.runner()).error(), c.answer);
    ASSERT_FALSE(tools.calls.empty());
    EXPECT_EQ(tools.calls[0].argv[0], "lp");
    EXPECT_EQ(tools.calls[0].env, (EnvOverrides{{"LC_ALL", "C"}, {"LANG", "C"}}));
    // The follow-up lpstat runs need the C locale as much as lp does, since their words are
    // matched too.
    for (const auto& call : tools.calls) EXPECT_EQ(call.env, c_locale()) << call.argv[0];
  }
}

// A tool that ran and refused is reported in its own words, trimmed of blanks and the line end; if
// it said nothing, a general text takes their place.
TEST(SetPageSize, RefusalsCarryTheToolsWords) {
  ScriptedTools tools;
  ProcessOutput refused;
  refused.exit_code = 1;
  tools.outputs["lpoptions -p"] = refused;
  EXPECT_EQ(set_page_size("Zebra", 58, 40, tools.runner()).error(), "Не удалось задать размер: принтер отказал");
  refused.err = "  lpoptions: Unknown printer or class.\n";
  tools.outputs["lpoptions -p"] = refused;
  EXPECT_EQ(set_page_size("Zebra", 58, 40, tools.runner()).error(),
            "Не удалось задать размер: lpoptions: Unknown printer or class.");
  // A tool that could not be started gets a different text from one that refused, with the
  // system's reason after it.
  ScriptedTools missing;
  EXPECT_EQ(get_page_size("Zebra", missing.runner()).error(),
            "Не удалось запустить lpoptions: No such file or directory");
}

}  // namespace
}  // namespace varnoket::printing
