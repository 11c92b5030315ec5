/*
 * Follows the test page from render_test_page through print_test_page to the lp command line. The
 * print cases before the last replace the process runner with recording_lp, which copies the job's
 * file during the call because the job removes its folder before returning. Each of them first
 * points TMPDIR at a folder of its own, so leftovers can be seen. The last case runs the real
 * tools against the tests' cupsd and is skipped when that is not running.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>

#include "printing/print_jobs.hpp"
#include "printing/test_page.hpp"
#include "printing/test_page_pdf.hpp"
#include "printing_test_support.hpp"

namespace varnoket::printing {
namespace {

// Points TMPDIR at a folder of the test's own for the test's lifetime.
class TmpDirOverride {
 public:
  explicit TmpDirOverride(const std::filesystem::path& dir) {
    // The value is copied before setenv, which may invalidate the pointer that getenv returned.
    if (const char* old = std::getenv("TMPDIR")) old_ = old;
    ::setenv("TMPDIR", dir.c_str(), 1);
  }
  // A copy would restore the variable a second time, at the wrong moment.
  TmpDirOverride(const TmpDirOverride&) = delete;
  TmpDirOverride& operator=(const TmpDirOverride&) = delete;
  ~TmpDirOverride() {
    if (old_)
      ::setenv("TMPDIR", old_->c_str(), 1);
    else
      ::unsetenv("TMPDIR");
  }

 private:
  // Empty when TMPDIR was not set at all; the destructor then removes the variable, since an empty
  // value is not the same as none.
  std::optional<std::string> old_;
};

struct LpCall {
  std::vector<std::string> argv;
  std::string file_bytes;  // the file `lp` was given, as it was at that moment
  // Read during the call as well, because the folder is gone once the job ends.
  std::filesystem::perms folder_perms;
};

// Stands in for `lp`, keeping what it was asked to print; the system has a
// default printer unless told otherwise.
ProcessRunner recording_lp(std::vector<LpCall>& calls, ProcessOutput answer = {},
                           std::string default_line = "system default destination: Office\n") {
  // The runner keeps a reference to calls, so the vector must outlive it; the answer and the
  // default line are copied in.
  return [&calls, answer, default_line](const std::vector<std::string>& argv,
                                        const EnvOverrides&) -> Result<ProcessOutput> {
    // The question about the default printer is answered but not recorded, so the size of calls
    // counts print requests alone.
    if (argv.front() == "lpstat")
      return ProcessOutput{.exit_code = 0, .signaled = false, .out = default_line, .err = ""};
    // The file to print is the last argument of lp, and its parent is the folder made for the job.
    const auto folder = std::filesystem::path(argv.back()).parent_path();
    calls.push_back({argv, testing::read_file(argv.back()), std::filesystem::status(folder).permissions()});
    return answer;
  };
}

std::vector<double> media_box(const std::string& pdf) {
  QPDF doc;
  // QPDF reads from the caller's bytes without copying them, so pdf has to live as long as doc.
  doc.processMemoryFile("page", pdf.data(), pdf.size());
  QPDFObjectHandle page = doc.getAllPages().at(0);
  std::vector<double> box;
  for (auto& v : page.getKey("/MediaBox").getArrayAsVector()) box.push_back(v.getNumericValue());
  return box;
}

LabelFormat label(double w, double h) {
  LabelFormat f;
  f.width_mm = w;
  f.height_mm = h;
  return f;
}

TEST(TestPageRender, PageAlreadyAtTheLabelSizePassesThroughUnchanged) {
  LabelFormat turned = label(58, 40);
  turned.rotation = 90;
  LabelFormat landscape = label(58, 40);
  landscape.orientation = "landscape";
  for (const std::optional<LabelFormat>& f : {std::optional<LabelFormat>(), std::optional(turned),
                                              std::optional(landscape), std::optional(label(100, 150))}) {
    // Equality of bytes shows that the fitting step did not rewrite the page. The unset format
    // stands for the default label.
    EXPECT_EQ(render_test_page(f).value(), build_test_page_pdf(test_page_format(f)));
  }
  const LabelFormat print = test_page_print_format(test_page_format(turned));
  // The rotation is already drawn into the page. Left in the print format, it would turn the texts
  // a second time.
  EXPECT_EQ(print.rotation, 0);
  EXPECT_FALSE(print.orientation);
  EXPECT_EQ(print.fit_mode, "actual");
}

TEST(TestPageRender, OffsetsShiftThePage) {
  LabelFormat f = label(58, 40);
  f.offset_x_mm = 2;
  f.offset_y_mm = -1;
  const auto box = media_box(render_test_page(f).value());
  ASSERT_EQ(box.size(), 4u);
  // Shifting the content right by 2 mm moves the page box left by 5.67 points and leaves the
  // drawing untouched; a downward shift of 1 mm moves the box up by 2.83.
  EXPECT_NEAR(box[0], -2 * 2.8346457, 1e-3);
  EXPECT_NEAR(box[1], 2.8346457, 1e-3);
  // The tolerance is wider here because the far edges start from sizes written with two decimals,
  // such as 164.41.
  EXPECT_NEAR(box[2], 164.41 - 2 * 2.8346457, 1e-2);
  EXPECT_NEAR(box[3], 113.39 + 2.8346457, 1e-2);
}

TEST(TestPageRender, RefusedByThePipelineAnswersThePageAsDrawn) {
  LabelFormat f = label(58, 40);
  f.offset_x_mm = 11;  // beyond the 10 mm the pipeline accepts
  // The offset is dropped and the unshifted page returned, so the caller still gets a page to show
  // instead of an error.
  EXPECT_EQ(render_test_page(f).value(), build_test_page_pdf(test_page_format(f)));
}

TEST(TestPagePrint, SizeNotFiniteInPointsIsRefusedBeforePrinting) {
  testing::TempDir dir;
  // Declared after the folder, so it is destroyed first: TMPDIR is restored before the folder it
  // names disappears.
  TmpDirOverride tmp(dir.path());
  std::vector<LpCall> calls;
  EXPECT_EQ(print_test_page("Office", label(1e308, 40), recording_lp(calls)).error(), "Размер этикетки задан неверно");
  EXPECT_TRUE(calls.empty());
}

TEST(TestPagePrint, PrintsTheTestFileItselfWhenNothingChanges) {
  testing::TempDir dir;
  TmpDirOverride tmp(dir.path());
  std::vector<LpCall> calls;
  LabelFormat f = label(58, 40);
  f.fit_mode = "fill";  // the test page is always printed 1:1
  ASSERT_TRUE(print_test_page("Office", f, recording_lp(calls)).ok());
  ASSERT_EQ(calls.size(), 1u);
  const auto file = calls[0].argv.back();
  // The name "varnoket-test-" marks the page as drawn; a reworked copy is called
  // "varnoket-ready-", as the offset case below shows.
  EXPECT_EQ(std::filesystem::path(file).filename(), "varnoket-test-" + std::to_string(::getpid()) + ".pdf");
  // Two levels up is TMPDIR itself, so the file sits in a folder of the job's own.
  EXPECT_EQ(std::filesystem::path(file).parent_path().parent_path(), dir.path());
  EXPECT_EQ(calls[0].argv,
            (std::vector<std::string>{"lp", "-d", "Office", "-n", "1", "-o", "media=Custom.58x40mm", file}));
  EXPECT_EQ(calls[0].file_bytes, build_test_page_pdf(test_page_format(f)));
  // Both the file and its folder must be gone by the time the call returns.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// Another local user may create any name in the shared temporary folder; the
// names a job would once have used change nothing, and each job's files sit
// in a folder only the program's user can enter.
TEST(TestPagePrint, NamesPlantedInTheTemporaryFolderChangeNothing) {
  testing::TempDir dir;
  TmpDirOverride tmp(dir.path());
  const std::string pid = std::to_string(::getpid());
  const auto outside = dir.path() / "outside.txt";
  testing::write_file(outside, std::string("keep"));
  // A directory under this name would make opening a file there fail, and the link below would
  // lead a write into outside.txt. Neither may matter, since the job works in its own folder.
  std::filesystem::create_directory(dir.path() / ("varnoket-test-" + pid + ".pdf"));
  std::filesystem::create_symlink(outside, dir.path() / ("varnoket-ready-" + pid + ".pdf"));
  LabelFormat f = label(58, 40);
  // Offset 0 prints the drawn page and offset 1 the reworked copy, so both planted names are put
  // to the test.
  for (const double offset : {0.0, 1.0}) {
    f.offset_x_mm = offset;
    std::vector<LpCall> calls;
    auto printed = print_test_page("Office", f, recording_lp(calls));
    ASSERT_TRUE(printed.ok()) << printed.error();
    ASSERT_EQ(calls.size(), 1u);
    // The mask drops special bits such as setgid, which a folder can inherit from its parent.
    EXPECT_EQ(calls[0].folder_perms & std::filesystem::perms::all, std::filesystem::perms::owner_all);
    EXPECT_EQ(calls[0].file_bytes.substr(0, 4), "%PDF");
  }
  EXPECT_EQ(testing::read_file(outside), "keep");
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / ("varnoket-test-" + pid + ".pdf")));
}

TEST(TestPagePrint, OffsetsPrintTheShiftedCopy) {
  testing::TempDir dir;
  TmpDirOverride tmp(dir.path());
  std::vector<LpCall> calls;
  LabelFormat f = label(58, 40);
  f.offset_x_mm = 1;
  ASSERT_TRUE(print_test_page(std::nullopt, f, recording_lp(calls)).ok());
  ASSERT_EQ(calls.size(), 1u);
  // With no printer chosen there is no -d argument, even though the runner reported Office as the
  // default; lp is left to pick it.
  EXPECT_EQ(calls[0].argv,
            (std::vector<std::string>{"lp", "-n", "1", "-o", "media=Custom.58x40mm", calls[0].argv.back()}));
  EXPECT_EQ(std::filesystem::path(calls[0].argv.back()).filename(),
            "varnoket-ready-" + std::to_string(::getpid()) + ".pdf");
  EXPECT_NEAR(media_box(calls[0].file_bytes).at(0), -2.8346457, 1e-3);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(TestPagePrint, WithoutAChosenOrDefaultPrinterIsRefusedBeforeLp) {
  testing::TempDir dir;
  TmpDirOverride tmp(dir.path());
  std::vector<LpCall> calls;
  auto printed =
      print_test_page(std::nullopt, label(58, 40), recording_lp(calls, {}, "no system default destination\n"));
  ASSERT_FALSE(printed.ok());
  EXPECT_EQ(printed.error(), kNoPrinterText);
  EXPECT_TRUE(calls.empty());
  // A chosen printer needs no default one.
  ASSERT_TRUE(
      print_test_page("Office", label(58, 40), recording_lp(calls, {}, "no system default destination\n")).ok());
  // The refused attempt left the vector empty, so this one entry belongs to the second print.
  EXPECT_EQ(calls.size(), 1u);
}

TEST(TestPagePrint, Failures) {
  testing::TempDir dir;
  {
    // The folder does not exist, so the job fails while making its files and lp is never reached.
    // The end of the message is the system's own error text.
    TmpDirOverride tmp(dir.path() / "missing");
    std::vector<LpCall> calls;
    auto printed = print_test_page(std::nullopt, std::nullopt, recording_lp(calls));
    ASSERT_FALSE(printed.ok());
    EXPECT_EQ(printed.error(), "Не удалось создать тестовую страницу: No such file or directory");
    EXPECT_TRUE(calls.empty());
  }
  {
    TmpDirOverride tmp(dir.path());
    std::vector<LpCall> calls;
    ProcessOutput refused{.exit_code = 1, .signaled = false, .out = "", .err = "lp: Error - no such printer\n"};
    auto printed = print_test_page("Missing", std::nullopt, recording_lp(calls, refused));
    ASSERT_FALSE(printed.ok());
    // The tool's error output becomes part of the message, without its final line break.
    EXPECT_EQ(printed.error(), "Печать не удалась: lp: Error - no such printer");
    // A refused print has to clean up just as a successful one does.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  }
}

// Through the tests' own cupsd: a queue of this test's own, file-backed, so
// parallel tests cannot write into the same output.
TEST(TestPagePrint, RealCupsQueueReceivesOneCopy) {
  if (!testing::cups_running()) GTEST_SKIP() << "the private cupsd is not running";
  const ProcessRunner cups = testing::cups_runner();
  const std::string queue = "VnTestPage" + std::to_string(::getpid());
  // The process id in the queue name also keeps the output file apart from those of parallel runs.
  const auto out = testing::cups_state_dir() / "out" / (queue + ".pdf");
  auto added = cups({"lpadmin", "-p", queue, "-E", "-v", "file://" + out.string(), "-P",
                     VARNOKET_SOURCE_DIR "/testing/cups/pass-through.ppd"},
                    {});
  ASSERT_TRUE(added.ok() && added->success()) << (added.ok() ? added->err : added.error());
  // Removes the queue on every way out, including the early return of a failed ASSERT. It refers
  // to cups, which is declared earlier and therefore outlives it.
  struct RemoveQueue {
    const ProcessRunner& run;
    std::string name;
    ~RemoveQueue() { (void)run({"lpadmin", "-x", name}, {}); }
  } remove_queue{cups, queue};

  ASSERT_TRUE(print_test_page(queue, std::nullopt, cups).ok());
  // Wait for the job to leave the queue (bounded, so a stuck cupsd fails the
  // test instead of hanging it; a busy machine's cupsd takes its time).
  for (const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(3);
       std::chrono::steady_clock::now() < end;) {
    auto pending = cups({"lpstat", "-o", queue}, {});
    // lpstat prints nothing for a queue without jobs, which is also true before any output is
    // written, so the file must exist too.
    if (pending.ok() && pending->out.empty() && std::filesystem::exists(out)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // The queue passes data through unchanged, so a second copy or any conversion would make the
  // bytes differ.
  EXPECT_EQ(testing::read_file(out), build_test_page_pdf(test_page_format(std::nullopt)));
  std::error_code ignored;
  // With an error code, a file that cannot be removed does not throw and fail the test.
  std::filesystem::remove(out, ignored);
}

}  // namespace
}  // namespace varnoket::printing
