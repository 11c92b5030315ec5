/*
 * Breaks a distinguished name into key and value pairs. split_distinguished_name cuts at the
 * commas outside quotes and hands each piece to split_key_value, which trims it and undoes the
 * quoting; pieces without '=' are dropped.
 */
#include "crypto/distinguished_name.hpp"

#include "crypto/text.hpp"

namespace varnoket::crypto {

std::optional<KeyValue> split_key_value(std::string_view piece) {
  const auto eq = piece.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  std::string key = trim(piece.substr(0, eq));
  std::string value = trim(piece.substr(eq + 1));
  if (value.size() > 1 && value.front() == '"' && value.back() == '"') {
    const std::string inner = value.substr(1, value.size() - 2);
    value.clear();
    for (std::size_t i = 0; i < inner.size(); ++i) {
      value += inner[i];
      // Skips the second quote of a pair, so an inner ""Ромашка"" becomes "Ромашка".
      if (inner[i] == '"' && i + 1 < inner.size() && inner[i + 1] == '"') ++i;
    }
  }
  return KeyValue{std::move(key), std::move(value)};
}

std::vector<KeyValue> split_distinguished_name(std::string_view dn) {
  std::vector<KeyValue> pairs;
  bool quoted = false;
  std::size_t start = 0;
  // Runs one step past the end so that the last piece, which no comma follows, is closed by the
  // same branch.
  for (std::size_t i = 0; i <= dn.size(); ++i) {
    // A doubled quote flips the flag twice and so leaves it unchanged.
    if (i < dn.size() && dn[i] == '"') quoted = !quoted;
    if (i == dn.size() || (dn[i] == ',' && !quoted)) {
      if (auto kv = split_key_value(dn.substr(start, i - start))) pairs.push_back(std::move(*kv));
      start = i + 1;
    }
  }
  return pairs;
}

}  // namespace varnoket::crypto
