#include "shell/store_file.hpp"

namespace varnoket::shell {

Result<void> check_store_name(std::string_view name) {
  auto refuse = [&](const char* why) { return fail("invalid store name \"" + std::string(name) + "\": " + why); };
  if (name.empty()) return refuse("the name is empty");
  if (name.size() > 255) return refuse("the name is too long");
  if (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos)
    return refuse("a store name is a file name, not a path");
  if (name == ".") return refuse("the name may not be \".\"");
  if (name.find("..") != std::string_view::npos) return refuse("the name may not contain \"..\"");
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7f) return refuse("the name contains a control character");
  }
  return {};
}

Result<StoreData> parse_store(std::string_view text) {
  if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) return StoreData::object();
  StoreData data = StoreData::parse(text, nullptr, false);
  if (data.is_discarded()) return fail("the store file is not valid JSON");
  if (!data.is_object()) return fail("the store file does not hold a JSON object");
  return data;
}

std::string serialize_store(const StoreData& data) {
  return data.dump(2, ' ', false, StoreData::error_handler_t::replace) + "\n";
}

}  // namespace varnoket::shell
