/*
 * Reads and changes a print queue's page size by running lpoptions through the given ProcessRunner
 * and parsing its text. Option lines are searched for the starred choice, which is the current
 * one, and size names are converted to millimetres. Setting a size is a sequence: write the size,
 * list the options again, switch media tracking if the listing calls for it, then read the size
 * back. A failed write stops the sequence, and earlier writes are not undone.
 */
#include "printing/page_sizes.hpp"

#include <array>

#include "printing/number_text.hpp"
#include "printing/tool_text.hpp"

namespace varnoket::printing {
namespace {

constexpr double kPointMm = 25.4 / 72;
constexpr double kMinSizeMm = 10;
constexpr double kMaxSizeMm = 1000;

// Entries must be in lower case, since is_gap_keyword lowers only the choice it compares with
// them.
constexpr std::array<std::string_view, 8> kGapKeywords = {"labelgaps",  "labelwithgaps", "labelgap", "gap",
                                                          "gapsensing", "websensing",    "web",      "gaps"};

std::string_view strip_stars(std::string_view choice) {
  while (choice.starts_with("*")) choice.remove_prefix(1);
  return choice;
}

// Gives the text between the first and second colon, or up to the end if there is no second. A
// line without a colon gives an empty text.
std::string_view choice_text(std::string_view line) {
  auto first = line.find(':');
  if (first == std::string_view::npos) return {};
  auto rest = line.substr(first + 1);
  return rest.substr(0, rest.find(':'));
}

std::optional<std::string> marked_choice(const std::vector<std::string_view>& choices) {
  for (auto c : choices)
    if (c.starts_with("*")) return std::string(strip_stars(c));
  return std::nullopt;
}

struct SizeMm {
  double width, height;
};

// Both parts must be numbers as a whole, so the placeholder "widthxheight" splits at the x but
// gives no size.
std::optional<SizeMm> split_size(std::string_view rest, char separator, double factor, bool trimmed) {
  auto sep = rest.find(separator);
  if (sep == std::string_view::npos) return std::nullopt;
  auto first = rest.substr(0, sep), second = rest.substr(sep + 1);
  if (trimmed) first = trim(first), second = trim(second);
  auto w = read_decimal(first), h = read_decimal(second);
  if (!w || !h) return std::nullopt;
  return SizeMm{factor * *w, factor * *h};
}

// Custom sizes are in millimetres, inches or, without a unit, points as CUPS
// writes them; wNNNhMMM names are in points too.
std::optional<SizeMm> choice_size(const std::string& current) {
  std::string_view name = current;
  if (name.starts_with("custom.")) {
    auto rest = name.substr(7);
    double factor = kPointMm;
    if (rest.ends_with("mm")) {
      rest.remove_suffix(2);
      factor = 1;
    } else if (rest.ends_with("in")) {
      rest.remove_suffix(2);
      factor = 25.4;
    }
    return split_size(rest, 'x', factor, true);
  }
  if (name.starts_with("w")) return split_size(name.substr(1), 'h', kPointMm, false);
  return std::nullopt;
}

bool is_gap_keyword(std::string_view choice) {
  auto lower = ascii_lower(strip_stars(choice));
  for (auto k : kGapKeywords)
    if (lower == k) return true;
  return false;
}

// Finds the tracking option by its choices, not by its name: the first line other than PageSize
// that offers a gap keyword and has a starred choice. "zeMediaTracking/Media Tracking: *Continuous
// Web Mark" gives option zeMediaTracking, current Continuous and gap choice Web.
std::optional<MediaTracking> media_tracking(const std::vector<std::string_view>& lines) {
  for (auto line : lines) {
    auto colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    auto keyword = line.substr(0, colon);
    // Drops the readable label after the slash, as set_page_size passes the bare keyword back to
    // lpoptions.
    keyword = trim(keyword.substr(0, keyword.find('/')));
    if (ascii_lower(keyword) == "pagesize") continue;
    auto choices = words(line.substr(colon + 1));
    std::optional<std::string> gap;
    for (auto c : choices) {
      if (is_gap_keyword(c)) {
        gap = std::string(strip_stars(c));
        break;
      }
    }
    if (!gap) continue;
    auto current = marked_choice(choices);
    // Without a starred choice there is no current setting to compare with the gap choice, so the
    // search goes on.
    if (!current) continue;
    return MediaTracking{std::string(keyword), *current, *gap};
  }
  return std::nullopt;
}

bool same_ignoring_ascii_case(std::string_view a, std::string_view b) { return ascii_lower(a) == ascii_lower(b); }

}  // namespace

Result<PageSizeInfo> parse_page_size_options(std::string_view options) {
  const auto lines = output_lines(options);
  // Points into lines, which therefore has to outlive it.
  const std::string_view* page_size_line = nullptr;
  for (const auto& line : lines) {
    if (ascii_lower(line).starts_with("pagesize")) {
      page_size_line = &line;
      break;
    }
  }
  if (page_size_line == nullptr) return fail("Принтер не сообщил размеры страницы");
  auto text = choice_text(*page_size_line);
  PageSizeInfo info;
  info.current = marked_choice(words(text)).value_or("");
  info.supports_custom = ascii_lower(text).find("custom") != std::string::npos;
  // A named size without numbers is not an error: the name is reported, and width and height keep
  // the defaults of PageSizeInfo.
  if (auto size = choice_size(ascii_lower(info.current))) {
    info.width_mm = size->width;
    info.height_mm = size->height;
  }
  info.media = media_tracking(lines);
  return info;
}

namespace {

Result<PageSizeInfo> listed_page_size(const std::string& printer, const ProcessRunner& run) {
  auto listed = run({"lpoptions", "-p", printer, "-l"}, {});
  if (!listed) return fail("Не удалось запустить lpoptions: " + listed.error());
  return parse_page_size_options(listed->out);
}

}  // namespace

std::optional<std::string> page_size_option(std::string_view options) {
  for (auto word : words(options)) {
    // "pagesize=" has nine characters, so the length test skips an option with an empty value. The
    // value keeps its original case.
    if (word.size() > 9 && ascii_lower(word.substr(0, 9)) == "pagesize=") return std::string(word.substr(9));
  }
  return std::nullopt;
}

Result<PageSizeInfo> query_page_size(const std::string& printer, const ProcessRunner& run) {
  auto info = listed_page_size(printer, run);
  if (!info || ascii_lower(info->current) != "custom.widthxheight") return info;
  // `lpoptions -l` marks a custom size only as the placeholder; the numbers
  // the queue holds are in its plain option list ("PageSize=Custom.58x40mm").
  auto plain = run({"lpoptions", "-p", printer}, {});
  // From here on a problem with the second query is not reported as an error; the caller gets the
  // first answer, placeholder included.
  if (!plain || !plain->success()) return info;
  auto held = page_size_option(plain->out);
  if (!held) return info;
  auto size = choice_size(ascii_lower(*held));
  if (!size) return info;
  PageSizeInfo read = *info;
  read.current = *held;
  read.width_mm = size->width;
  read.height_mm = size->height;
  return read;
}

// Separates a tool that could not be started from one that ran and refused. Only the refusal
// carries the caller's prefix, followed by the tool's own message or a fixed text if it gave none.
Result<void> lpoptions_set(const std::string& printer, const std::string& option, std::string_view failure_prefix,
                           const ProcessRunner& run) {
  auto done = run({"lpoptions", "-p", printer, "-o", option}, {});
  if (!done) return fail("Не удалось запустить lpoptions: " + done.error());
  if (!done->success()) {
    auto err = trim(done->err);
    return fail(std::string(failure_prefix) + ": " + (err.empty() ? std::string("принтер отказал") : std::string(err)));
  }
  return {};
}

Result<PageSizeInfo> get_page_size(const std::string& printer, const ProcessRunner& run) {
  return query_page_size(printer, run);
}

Result<PageSizeInfo> set_page_size(const std::string& printer, double width_mm, double height_mm,
                                   const ProcessRunner& run) {
  // Both limits are included, and NaN fails both comparisons, so it is refused as well.
  auto in_range = [](double v) { return v >= kMinSizeMm && v <= kMaxSizeMm; };
  if (!in_range(width_mm) || !in_range(height_mm)) return fail("Размер вне разумных пределов: от 10 до 1000 мм");
  // Sizes are rounded to whole millimetres, with halves going to the even number: 57.5 and 58.5
  // both become 58.
  const std::string size = "Custom." + fixed_text(width_mm, 0) + "x" + fixed_text(height_mm, 0) + "mm";
  auto set = lpoptions_set(printer, "PageSize=" + size, "Не удалось задать размер", run);
  if (!set) return fail(set.error());
  // Read after the size is written, so the tracking decision rests on the queue's state at that
  // point.
  auto after = listed_page_size(printer, run);
  if (!after) return after;
  // Writes only when the queue offers a gap choice and is not already using it.
  if (after->media && !same_ignoring_ascii_case(after->media->current, after->media->gap_choice)) {
    const auto& m = *after->media;
    auto gap = lpoptions_set(printer, m.option + "=" + m.gap_choice, "Не удалось включить отсчёт по промежутку", run);
    if (!gap) return fail(gap.error());
  }
  // Returns what the queue now reports, which can differ from the requested numbers, for instance
  // through the rounding above.
  return query_page_size(printer, run);
}

}  // namespace varnoket::printing
