#pragma once
// The Unicode character map of a cmap table: subtable choice and format 4.

#include <cstdint>
#include <vector>

#include "common/result.hpp"
#include "ttf/big_endian.hpp"
#include "ttf/font_info.hpp"

namespace varnoket::ttf {

// `cmap` is the table's position in the file; the answer is sorted by code
// with one pair per code and no glyph 0.
Result<std::vector<CharGlyph>> read_unicode_cmap(const BigEndian& file, std::uint64_t cmap);

}  // namespace varnoket::ttf
