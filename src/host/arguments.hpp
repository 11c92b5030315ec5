#pragma once
// A native command's arguments and their decoding. Byte arrays (label PDFs,
// downloads) arrive as JSON arrays with one number per byte; they are kept
// as bytes while parsing instead of as one JSON node per element.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/result.hpp"
#include "printing/label_format.hpp"

namespace varnoket::host {

class CallArgs {
 public:
  using Value = std::variant<nlohmann::json, std::vector<std::uint8_t>>;

  // Parses the arguments object; anything but an object has no keys. The
  // failure is the JSON reader's description.
  static Result<CallArgs> parse(std::string_view json_text);
  // The same, failing with the refusal the page receives: it names the
  // command and, when the fault lies in a key's value, that key.
  static Result<CallArgs> parse_for(std::string_view command, std::string_view json_text);
  static CallArgs raw_payload();
  // An argument that arrived as bytes apart from the JSON text.
  void put_bytes(std::string key, std::vector<std::uint8_t> bytes) { values_[std::move(key)] = std::move(bytes); }

  bool is_raw() const { return raw_; }
  // nullptr when the key is absent.
  const Value* find(std::string_view key) const;

 private:
  friend class ArgsBuilder;
  std::map<std::string, Value, std::less<>> values_;
  bool raw_ = false;
};

// Decodes one command's arguments in order; every failure is already the
// refusal text the page receives.
// "invalid args `{key}` for command `{command}`: {reason}"
std::string refusal_text(std::string_view key, std::string_view command, std::string_view reason);

class ArgDecoder {
 public:
  ArgDecoder(std::string_view command, const CallArgs& args) : command_(command), args_(args) {}

  Result<std::string> text(std::string_view key) const;
  Result<std::optional<std::string>> optional_text(std::string_view key) const;
  Result<double> number(std::string_view key) const;
  Result<std::optional<std::uint32_t>> optional_count(std::string_view key) const;
  Result<std::vector<std::uint8_t>> bytes(std::string_view key) const;
  Result<std::optional<printing::LabelFormat>> optional_format(std::string_view key) const;

 private:
  enum class Presence { Required, Optional };
  // Returns the JSON value to read, nothing for an absent optional value, or
  // the refusal.
  Result<const CallArgs::Value*> lookup(std::string_view key, Presence presence) const;
  Failure refuse(std::string_view key, const std::string& reason) const;

  std::string command_;
  const CallArgs& args_;
};

}  // namespace varnoket::host
