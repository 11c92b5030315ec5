/*
 * Breaks texts into lines by measured glyph width and searches for one base size that suits them
 * all. Each trial lays out every text afresh, because a smaller size can also change where lines
 * break, and then checks line count and total height.
 */
#include "printing/test_page_layout.hpp"

namespace varnoket::printing {
namespace {

// The PDF drawing code repeats these three factors to place baselines; if the two sets differ,
// text measured as fitting may overrun its area.
constexpr double kTitleScale = 1.25;
constexpr double kLineAdvance = 1.35;
constexpr double kGapAfterText = 0.25;
constexpr std::size_t kMostLines = 6;
// Whole tenths of a point, so the size loop counts exactly and includes both ends.
constexpr int kLargestTenths = 90;
constexpr int kSmallestTenths = 50;

// The views point into `text`, which must outlive them.
std::vector<std::string_view> words_of(std::string_view text) {
  std::vector<std::string_view> words;
  constexpr std::string_view kBlank = " \t\n\v\f\r";
  std::size_t at = text.find_first_not_of(kBlank);
  while (at != std::string_view::npos) {
    std::size_t end = text.find_first_of(kBlank, at);
    words.push_back(text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
    at = end == std::string_view::npos ? end : text.find_first_not_of(kBlank, end);
  }
  return words;
}

TextLayout layout_at(const ttf::FontInfo& font, const std::vector<std::string>& texts, double width, double size) {
  TextLayout layout{size, {}};
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const double text_size = i == 0 ? kTitleScale * size : size;
    layout.blocks.push_back({text_size, layout_text_lines(font, texts[i], width, text_size)});
  }
  return layout;
}

// Five one-line texts at 9.0 use 15.19 points for the title, 48.6 for the rest and 11.25 for gaps:
// 75.04 in all.
bool fits(const TextLayout& layout, double height) {
  std::size_t lines = 0;
  double used = 0;
  for (const TextBlock& block : layout.blocks) {
    lines += block.lines.size();
    used += block.size * static_cast<double>(block.lines.size()) * kLineAdvance + kGapAfterText * layout.size;
  }
  return lines <= kMostLines && used <= height;
}

}  // namespace

std::vector<std::string> layout_text_lines(const ttf::FontInfo& font, std::string_view text, double width,
                                           double size) {
  auto fits_width = [&](std::string_view line) { return ttf::text_width_em(font, line) * size <= width; };
  // Kept whole, the text retains its own spacing; once broken, words are joined by single spaces.
  if (fits_width(text)) return {std::string(text)};
  std::vector<std::string> lines;
  std::string current;
  for (std::string_view word : words_of(text)) {
    std::string candidate = current.empty() ? std::string(word) : current + " " + std::string(word);
    // An empty line takes its word unmeasured, so an overlong word neither leaves a blank line
    // before it nor gets split.
    if (current.empty() || fits_width(candidate)) {
      current = std::move(candidate);
    } else {
      lines.push_back(std::move(current));
      current = std::string(word);
    }
  }
  if (!current.empty()) lines.push_back(std::move(current));
  return lines;
}

TextLayout layout_test_page_texts(const ttf::FontInfo& font, const std::vector<std::string>& texts, double width,
                                  double height) {
  for (int tenths = kLargestTenths; tenths >= kSmallestTenths; --tenths) {
    TextLayout layout = layout_at(font, texts, width, tenths / 10.0);
    if (fits(layout, height)) return layout;
  }
  return layout_at(font, texts, width, kSmallestTenths / 10.0);
}

}  // namespace varnoket::printing
