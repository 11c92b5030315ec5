/*
 * Decodes and encodes UTF-8 by hand. The lossy decoder, the lossy copier and the validity check
 * all step through the bytes with next(), advancing by the count it reports, so they agree on
 * where a broken sequence ends. That count is at least one, which keeps their loops moving.
 */
#include "common/utf8.hpp"

#include <cstdint>

namespace varnoket {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

struct Lead {
  int length;  // 0: not a lead byte
  std::uint8_t second_lo;
  std::uint8_t second_hi;
};

// Only the second byte's range depends on the lead. Continuation bytes, C0, C1 and anything above
// F4 fall through to length 0.
Lead lead_of(std::uint8_t b) {
  if (b >= 0xC2 && b <= 0xDF) return {2, 0x80, 0xBF};
  if (b == 0xE0) return {3, 0xA0, 0xBF};  // no overlong forms
  if (b == 0xED) return {3, 0x80, 0x9F};  // no surrogates
  if (b >= 0xE1 && b <= 0xEF) return {3, 0x80, 0xBF};
  if (b == 0xF0) return {4, 0x90, 0xBF};
  if (b >= 0xF1 && b <= 0xF3) return {4, 0x80, 0xBF};
  if (b == 0xF4) return {4, 0x80, 0x8F};  // nothing above U+10FFFF
  return {0, 0, 0};
}

// Decodes the sequence at i: the code point, or U+FFFD with `broken` set,
// and how many bytes it took.
char32_t next(std::string_view text, std::size_t i, std::size_t& taken, bool& broken) {
  const auto b0 = static_cast<std::uint8_t>(text[i]);
  broken = false;
  taken = 1;
  if (b0 < 0x80) return b0;
  const Lead lead = lead_of(b0);
  if (lead.length == 0) {
    broken = true;
    return kReplacement;
  }
  // Strips the length marker from the lead byte. For D0 9F the mask is 1F, leaving 10; shifting by
  // six and adding 1F gives U+041F.
  char32_t c = b0 & (0xFF >> (lead.length + 1));
  int k = 1;
  for (; k < lead.length && i + k < text.size(); ++k) {
    const auto b = static_cast<std::uint8_t>(text[i + k]);
    const std::uint8_t lo = k == 1 ? lead.second_lo : 0x80;
    const std::uint8_t hi = k == 1 ? lead.second_hi : 0xBF;
    if (b < lo || b > hi) break;
    c = c << 6 | (b & 0x3F);
  }
  // After a break, k counts only the bytes that fitted. E2 82 41 takes two bytes as one
  // replacement, and 41 is then read as "A".
  taken = static_cast<std::size_t>(k);
  if (k == lead.length) return c;
  broken = true;
  return kReplacement;
}

}  // namespace

// The ranges pick the shortest form: U+FFFD falls in the third and becomes EF BF BD.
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

std::u32string decode_utf8_lossy(std::string_view bytes) {
  std::u32string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0, taken = 0; i < bytes.size(); i += taken) {
    bool broken = false;
    out += next(bytes, i, taken, broken);
  }
  return out;
}

std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  // Only a first guess, since one broken byte can grow into a three-byte replacement.
  out.reserve(bytes.size());
  for (std::size_t i = 0, taken = 0; i < bytes.size(); i += taken) {
    bool broken = false;
    const char32_t c = next(bytes, i, taken, broken);
    if (broken) {
      append_utf8(out, c);
    } else {
      out.append(bytes.substr(i, taken));
    }
  }
  return out;
}

bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t i = 0, taken = 0; i < bytes.size(); i += taken) {
    bool broken = false;
    next(bytes, i, taken, broken);
    if (broken) return false;
  }
  return true;
}

}  // namespace varnoket
