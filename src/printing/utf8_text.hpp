#pragma once
// Tool output is read as UTF-8; bytes that do not form valid UTF-8 are each
// replaced by U+FFFD so that later text handling and JSON stay well-formed.

#include <string>
#include <string_view>

namespace varnoket::printing {

std::string utf8_lossy(std::string_view bytes);

}  // namespace varnoket::printing
