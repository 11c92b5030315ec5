#pragma once
// Fitting the test page's texts into the label: line breaking and the one
// font size all texts share.

#include <string>
#include <string_view>
#include <vector>

#include "ttf/font_info.hpp"

namespace varnoket::printing {

// Greedy filling over the text's words; the whole text stays on one line when
// it fits, and a word wider than the width gets a line of its own.
std::vector<std::string> layout_text_lines(const ttf::FontInfo& font, std::string_view text, double width, double size);

struct TextBlock {
  double size = 0;  // points
  std::vector<std::string> lines;
};

struct TextLayout {
  double size = 0;  // the base size; the first text (the title) is 1.25 times it
  std::vector<TextBlock> blocks;
};

// The largest size from 9.0 down to 5.0 points at which all texts together
// take at most 6 lines and fit the height; 5.0 when none does.
TextLayout layout_test_page_texts(const ttf::FontInfo& font, const std::vector<std::string>& texts, double width,
                                  double height);

}  // namespace varnoket::printing
