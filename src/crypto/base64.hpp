#pragma once
// Standard base64 (A-Z, a-z, 0-9, '+', '/') for documents and signatures.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace varnoket::crypto {

// '=' padding, no line breaks.
std::string base64_encode(std::span<const std::uint8_t> bytes);
// Skips '\n', '\r', ' ' and '=' wherever they stand and drops leftover bits;
// none on any other character outside the alphabet.
std::optional<std::vector<std::uint8_t>> base64_decode_lenient(std::string_view text);

}  // namespace varnoket::crypto
