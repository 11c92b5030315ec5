/*
 * Decodes UTF-8 to code points, putting U+FFFD in place of broken sequences, and can encode the
 * result again to get valid text from any bytes. The lead byte settles how long a sequence is and
 * which second bytes it may have, and the decoder then takes continuation bytes while they fit.
 */
#include "ttf/utf8.hpp"

#include <cstdint>

namespace varnoket::ttf {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The range of the second byte depends on the lead byte; later bytes may be anything from 0x80 to
// 0xBF.
struct Lead {
  int length;  // 0: not a lead byte
  std::uint8_t second_lo;
  std::uint8_t second_hi;
};

// The narrowed ranges shut out overlong forms: after 0xE0 the second byte starts at 0xA0, as lower
// ones would encode codes below 0x800. 0xE0 and 0xED must be tested before the general three-byte
// range that includes them.
Lead lead_of(std::uint8_t b) {
  if (b >= 0xC2 && b <= 0xDF) return {2, 0x80, 0xBF};
  if (b == 0xE0) return {3, 0xA0, 0xBF};
  if (b == 0xED) return {3, 0x80, 0x9F};  // no surrogates
  if (b >= 0xE1 && b <= 0xEF) return {3, 0x80, 0xBF};
  if (b == 0xF0) return {4, 0x90, 0xBF};
  if (b >= 0xF1 && b <= 0xF3) return {4, 0x80, 0xBF};
  if (b == 0xF4) return {4, 0x80, 0x8F};  // nothing above U+10FFFF
  return {0, 0, 0};
}

// Expects a valid code point, as decode_utf8 gives. U+20AC takes the three-byte branch and becomes
// E2 82 AC.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::u32string decode_utf8(std::string_view text) {
  std::u32string out;
  // Enough for any input, since each character uses up at least one byte.
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    auto b0 = static_cast<std::uint8_t>(text[i]);
    if (b0 < 0x80) {
      out += static_cast<char32_t>(b0);
      ++i;
      continue;
    }
    Lead lead = lead_of(b0);
    if (lead.length == 0) {
      out += kReplacement;
      ++i;
      continue;
    }
    // Keeps the payload bits of the lead byte: for length 3 the mask is 0xFF >> 4, or 0x0F.
    char32_t c = b0 & (0xFF >> (lead.length + 1));
    int k = 1;
    for (; k < lead.length && i + k < text.size(); ++k) {
      auto b = static_cast<std::uint8_t>(text[i + k]);
      std::uint8_t lo = k == 1 ? lead.second_lo : 0x80;
      std::uint8_t hi = k == 1 ? lead.second_hi : 0xBF;
      if (b < lo || b > hi) break;
      c = c << 6 | (b & 0x3F);
    }
    // A broken sequence is replaced as a whole up to the first byte that
    // cannot continue it; that byte starts afresh.
    out += k == lead.length ? c : kReplacement;
    // k is at least 1, so the loop always moves on. For E2 82 41 it stops at 2: one U+FFFD is
    // written and 41 is then read as "A".
    i += k;
  }
  return out;
}

std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  for (char32_t c : decode_utf8(bytes)) append_utf8(out, c);
  return out;
}

}  // namespace varnoket::ttf
