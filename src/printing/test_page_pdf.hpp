#pragma once
// The calibration test page as a one-page PDF written directly: frames, a
// millimetre ruler and a few texts in the embedded TrueType font.

#include <string>
#include <vector>

#include "printing/label_format.hpp"
#include "ttf/font_info.hpp"

namespace varnoket::printing {

// The texts in drawing order; the first is the title.
std::vector<std::string> test_page_texts(const LabelFormat& format);

// The page's content stream: frames and ruler in page space, then the texts
// turned by the label's rotation.
std::string test_page_content(const LabelFormat& format, const ttf::FontInfo& font);

// The whole PDF file with the embedded font (never fails).
std::string build_test_page_pdf(const LabelFormat& format);

}  // namespace varnoket::printing
