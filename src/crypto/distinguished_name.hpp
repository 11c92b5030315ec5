#pragma once
// Splitting a distinguished name as the CryptoPro tools print it
// ("CN=\"ООО \"\"Ромашка\"\"\", ИНН=..."): commas inside double quotes do not
// separate, doubled quotes inside a quoted value stand for one.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace varnoket::crypto {

using KeyValue = std::pair<std::string, std::string>;

std::vector<KeyValue> split_distinguished_name(std::string_view dn);
std::optional<KeyValue> split_key_value(std::string_view piece);

}  // namespace varnoket::crypto
