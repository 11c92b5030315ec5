/*
 * Turns tool output into UTF-8 by trial: valid UTF-8 passes through, otherwise each code page is
 * tried and judged by the words it yields. The file reader checks the opened file before its bytes
 * enter the same decoding.
 */
#include "crypto/tool_output.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>

#include "common/unique_fd.hpp"
#include "crypto/text.hpp"

namespace varnoket::crypto {
namespace {

char32_t cp866_char(unsigned char b) {
  if (b < 0x80) return b;
  // CP866 splits the small letters: 0xAF is п, and р resumes at 0xE0 after the box-drawing
  // characters, which become spaces below.
  if (b <= 0xAF) return 0x410 + (b - 0x80);  // А..я up to п
  if (b >= 0xE0 && b <= 0xEF) return 0x440 + (b - 0xE0);
  if (b == 0xF0) return 0x401;
  if (b == 0xF1) return 0x451;
  if (b == 0xFC) return 0x2116;
  return U' ';
}

char32_t cp1251_char(unsigned char b) {
  if (b < 0x80) return b;
  if (b >= 0xC0) return 0x410 + (b - 0xC0);
  if (b == 0xA8) return 0x401;
  if (b == 0xB8) return 0x451;
  if (b == 0xB9) return 0x2116;
  return U' ';
}

template <class Map>
std::string decode_single_byte(std::string_view bytes, Map map) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char c : bytes) append_utf8(out, map(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

std::string decode_cp866(std::string_view bytes) { return decode_single_byte(bytes, cp866_char); }
std::string decode_cp1251(std::string_view bytes) { return decode_single_byte(bytes, cp1251_char); }

bool looks_like_certmgr_text(std::string_view text) {
  // The wrong code page breaks these words: С is 0xD1 in Windows-1251, which the CP866 table turns
  // into a space.
  for (std::string_view word : {"Субъект", "Издатель", "Серийный", "Отпечаток"}) {
    if (text.find(word) != std::string_view::npos) return true;
  }
  return false;
}

std::string decode_tool_output(std::string_view bytes) {
  if (is_valid_utf8(bytes)) return std::string(bytes);
  std::string cp866 = decode_cp866(bytes);
  if (looks_like_certmgr_text(cp866)) return cp866;
  std::string cp1251 = decode_cp1251(bytes);
  if (looks_like_certmgr_text(cp1251)) return cp1251;
  return cp866;
}

std::string read_tool_output_file(const std::filesystem::path& path) {
  // Without waiting: only a regular file is read, and opening a FIFO must not block.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd) return "";
  struct stat st {};
  // The checks use the open descriptor, not the path, so the file examined is the one read even if
  // the name is replaced meanwhile.
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) return "";
  auto bytes = read_all(fd.get());
  return bytes ? decode_tool_output(*bytes) : "";
}

}  // namespace varnoket::crypto
