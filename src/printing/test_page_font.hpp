#pragma once
// The TrueType font the test page sets its texts in, compiled into the program.

#include <cstdint>
#include <span>

#include "ttf/font_info.hpp"

namespace varnoket::printing {

// The whole font file, embedded unchanged into every test page.
std::span<const std::uint8_t> test_page_font_file();

// The font read once. The program carries a known-good file, so a failure
// here is a broken build: it stops the program instead of answering the page.
const ttf::FontInfo& test_page_font();

}  // namespace varnoket::printing
