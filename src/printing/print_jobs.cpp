/*
 * Prints label PDFs from a path or from memory by handing a file to lp. Both print_label_file and
 * print_label_bytes check their input and then meet in print_pdf_file, which needs a file on disk,
 * fits its content to the format and starts lp. Data that exists only in memory is first written
 * to a private temporary directory. Errors come back as texts in Russian, with the system's or the
 * tool's own message added where there is one.
 */
#include "printing/print_jobs.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>

#include "common/private_temp_dir.hpp"
#include "printing/label_pdf.hpp"
#include "printing/number_text.hpp"
#include "printing/readiness.hpp"
#include "printing/tool_text.hpp"

namespace varnoket::printing {
namespace {

// Reads until end of file without asking for the size first. An empty file gives an empty string,
// not a failure.
Result<std::string> read_whole_file(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(std::strerror(errno));
  std::string bytes;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      // A signal can interrupt the read before any data arrives; that is no error, so the read is
      // repeated.
      if (errno == EINTR) continue;
      // The text is taken before close, which may overwrite errno.
      std::string text = std::strerror(errno);
      ::close(fd);
      return fail(text);
    }
    bytes.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return bytes;
}

// A file name that begins with "-" would be read by lp as an option; the
// same file reached through "./" is not.
std::string file_argument(const std::string& path) { return path.starts_with("-") ? "./" + path : path; }

// Without a printer "-d" is left out and lp picks the default destination. A format of 58 by 40 mm
// adds "media=Custom.58x40mm", rounded to whole millimetres like the size that set_page_size
// writes.
std::vector<std::string> lp_arguments(const std::string& file, const std::optional<std::string>& printer,
                                      const std::optional<LabelFormat>& format, std::uint32_t copies) {
  std::vector<std::string> args = {"lp"};
  if (printer) {
    args.push_back("-d");
    args.push_back(*printer);
  }
  args.push_back("-n");
  args.push_back(std::to_string(copies));
  if (format) {
    args.push_back("-o");
    args.push_back("media=Custom." + fixed_text(format->width_mm, 0) + "x" + fixed_text(format->height_mm, 0) + "mm");
    switch (parse_fit_mode(format->fit_mode)) {
      case FitMode::Fit:
        args.push_back("-o");
        args.push_back("fit-to-page");
        break;
      case FitMode::Fill:
        args.push_back("-o");
        args.push_back("fill");
        break;
      // Actual size asks for no scaling, so no option is added.
      case FitMode::Actual:
        break;
    }
  }
  args.push_back(file_argument(file));
  return args;
}

Result<void> run_lp(const std::vector<std::string>& args, const std::optional<std::string>& printer,
                    const ProcessRunner& run) {
  // A refusal is explained only when it is read, whatever the desktop's language.
  auto done = run(args, c_locale());
  if (!done) return fail("Не удалось запустить lp: " + done.error());
  if (!done->success()) {
    auto err = trim(done->err);
    // Tries the explained refusal first, then the tool's own words, and uses the fixed text only
    // when lp wrote nothing.
    if (auto refusal = refusal_in_russian(err, printer, run)) return fail(*refusal);
    return fail("Печать не удалась: " + (err.empty() ? std::string("lp вернул ошибку") : std::string(err)));
  }
  return {};
}

}  // namespace

Result<void> print_label_file(const std::string& path, const std::optional<std::string>& printer,
                              const std::optional<LabelFormat>& format, std::uint32_t copies,
                              const ProcessRunner& run) {
  std::error_code ec;
  // With the error code argument a failed lookup does not throw; it gives false and ends in the
  // same "not found" answer.
  if (!std::filesystem::is_regular_file(path, ec)) return fail("Файл не найден: " + path);
  return print_pdf_file(path, printer, format, copies, run);
}

Result<void> print_label_bytes(const std::vector<std::uint8_t>& data, const std::optional<std::string>& printer,
                               const std::optional<LabelFormat>& format, std::uint32_t copies,
                               const ProcessRunner& run) {
  if (data.empty()) return fail("Пустой файл — печатать нечего");
  static constexpr std::string_view kMagic = "%PDF";
  // The length test comes first, because the comparison reads four bytes of data. The signature
  // must stand at the very beginning.
  if (data.size() < kMagic.size() || !std::equal(kMagic.begin(), kMagic.end(), data.begin()))
    return fail("Это не PDF — возможно, ссылка ведёт на страницу с ошибкой");
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  // A clock set before 1970 gives a negative count; the lower bound of 0 keeps a minus sign out of
  // the file name.
  const long long ms = std::max<long long>(0, std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
  // Has to stay alive until print_pdf_file returns, since the label file lies inside this
  // directory.
  auto dir = PrivateTempDir::create(temp_folder(), "varnoket-");
  if (!dir) return fail("Не удалось сохранить этикетку: " + dir.error());
  const auto path = dir->path() / ("varnoket-label-" + std::to_string(::getpid()) + "-" + std::to_string(ms) + ".pdf");
  auto written = write_private_file(path, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
  if (!written) return fail("Не удалось сохранить этикетку: " + written.error());
  return print_pdf_file(path.string(), printer, format, copies, run);
}

Result<void> print_pdf_file(const std::string& path, const std::optional<std::string>& printer,
                            const std::optional<LabelFormat>& format, std::uint32_t copies, const ProcessRunner& run) {
  // Checked before any file work, and only when no printer is named, because only then does lp
  // depend on a default.
  if (!printer && !has_default_destination(run)) return fail(std::string(kNoPrinterText));
  auto original = read_whole_file(path);
  if (!original) return fail("Не удалось прочитать файл: " + original.error());
  auto ready = prepare_label_pdf(*original, format);
  if (!ready) return fail(ready.error());
  // When the pipeline returned the same bytes, lp gets the original path and no second file is
  // written.
  if (*ready == *original) return run_lp(lp_arguments(path, printer, format, copies), printer, run);

  auto dir = PrivateTempDir::create(temp_folder(), "varnoket-");
  if (!dir) return fail("Не удалось сохранить этикетку: " + dir.error());
  // The changed PDF goes to a new file, so the one at path is never overwritten.
  const auto ready_path = dir->path() / ("varnoket-ready-" + std::to_string(::getpid()) + ".pdf");
  auto written = write_private_file(ready_path, *ready);
  if (!written) return fail("Не удалось сохранить этикетку: " + written.error());
  return run_lp(lp_arguments(ready_path.string(), printer, format, copies), printer, run);
}

}  // namespace varnoket::printing
