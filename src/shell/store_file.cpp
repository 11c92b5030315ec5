/*
 * Vets the names of store files, turns their text into a JSON object and back, and moves a file
 * out of the way under a time-stamped name. The functions share no state, and only the last one
 * touches the disk. Refusals and failures come back as Result texts for the caller to pass on.
 */
#include "shell/store_file.hpp"

#include <fcntl.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "shell/json_depth.hpp"

namespace varnoket::shell {

Result<void> check_store_name(std::string_view name) {
  auto refuse = [&](const char* why) { return fail("invalid store name \"" + std::string(name) + "\": " + why); };
  if (name.empty()) return refuse("the name is empty");
  // Counts bytes, not characters: 128 two-byte letters make 256 and are refused.
  if (name.size() > 255) return refuse("the name is too long");
  if (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos)
    return refuse("a store name is a file name, not a path");
  if (name == ".") return refuse("the name may not be \".\"");
  if (name.find("..") != std::string_view::npos) return refuse("the name may not contain \"..\"");
  // The bytes are taken as unsigned; as signed chars, those of a UTF-8 letter would be negative
  // and count as below 0x20.
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7f) return refuse("the name contains a control character");
  }
  return {};
}

Result<StoreData> parse_store(std::string_view text) {
  // Has to come before the parser, to which blank text is invalid JSON.
  if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) return StoreData::object();
  if (nests_too_deep(text))
    return fail("the store file nests deeper than " + std::to_string(kMaxJsonDepth) + " levels");
  // With exceptions turned off, a syntax error gives a discarded value, which the next line tests.
  StoreData data = StoreData::parse(text, nullptr, false);
  if (data.is_discarded()) return fail("the store file is not valid JSON");
  if (!data.is_object()) return fail("the store file does not hold a JSON object");
  return data;
}

std::string serialize_store(const StoreData& data) {
  // The replace handler writes U+FFFD for invalid UTF-8 inside a string, where the default one
  // would throw.
  return data.dump(2, ' ', false, StoreData::error_handler_t::replace) + "\n";
}

Result<std::filesystem::path> set_aside_unreadable(const std::filesystem::path& path,
                                                   std::chrono::system_clock::time_point now) {
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm utc{};
  gmtime_r(&t, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
  const std::string base = path.filename().string() + ".unreadable-" + stamp;
  for (int n = 1; n < 100; ++n) {
    const auto target = path.parent_path() / (n == 1 ? base : base + "-" + std::to_string(n));
    // renameat2 without replacing: an earlier copy of the same second stays.
    if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return target;
    // Only a taken name is worth another try, up to "-99"; other errors end the loop at once.
    if (errno != EEXIST) return fail("cannot set the file " + path.string() + " aside: " + std::strerror(errno));
  }
  return fail("cannot set the file " + path.string() + " aside: too many copies");
}

}  // namespace varnoket::shell
