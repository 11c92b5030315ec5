/*
 * Parses a command's JSON arguments in one streaming pass, then hands them out as typed values or
 * refusal texts. The parser's callbacks in ArgsBuilder write straight into the CallArgs map,
 * holding an array directly under a top-level key as plain bytes until an element does not fit.
 * Each ArgDecoder getter first goes through lookup, which settles raw payloads, absent keys and
 * nulls, and then checks the type itself. The decoder keeps a reference to the CallArgs, so these
 * must outlive it.
 */
#include "host/arguments.hpp"

#include <cmath>
#include <limits>

#include "common/json_mismatch.hpp"

namespace varnoket::host {

using nlohmann::json;

// SAX handler that builds the top-level object. Values of its keys are built
// as JSON, except arrays that hold only whole numbers 0..255, which stay as
// bytes; the first other element turns the array back into JSON.
class ArgsBuilder {
 public:
  using number_integer_t = json::number_integer_t;
  using number_unsigned_t = json::number_unsigned_t;
  using number_float_t = json::number_float_t;
  using string_t = json::string_t;
  using binary_t = json::binary_t;

  explicit ArgsBuilder(CallArgs& out) : out_(out) {}

  bool null() { return value(json(nullptr)); }
  bool boolean(bool v) { return value(json(v)); }
  bool number_integer(number_integer_t v) {
    if (in_bytes() && v >= 0 && v <= 255) return push_byte(static_cast<std::uint8_t>(v));
    return value(json(v));
  }
  bool number_unsigned(number_unsigned_t v) {
    if (in_bytes() && v <= 255) return push_byte(static_cast<std::uint8_t>(v));
    return value(json(v));
  }
  // A fraction or exponent ends byte mode even for a whole value: 1.0 arrives here, and bytes()
  // later refuses it.
  bool number_float(number_float_t v, const string_t&) { return value(json(v)); }
  bool string(string_t& v) { return value(json(std::move(v))); }
  bool binary(binary_t& v) { return value(json::binary(std::move(v))); }

  bool start_object(std::size_t) {
    // depth_ counts the open containers including this one, so the outermost is 1.
    ++depth_;
    if (depth_ == 1) {
      top_is_object_ = true;
      return true;
    }
    return open(json::object());
  }
  bool key(string_t& k) {
    if (depth_ == 1) {
      key_ = std::move(k);
      // Set until this key's value is complete, so that a syntax error in between is blamed on the
      // key and one between entries is not.
      reading_value_ = true;
    } else if (!keys_.empty()) {
      keys_.back() = std::move(k);
    }
    return true;
  }
  bool end_object() {
    // The comparison uses the depth before the decrement. The top-level object was never pushed on
    // the stack, so only nested objects are closed.
    if (depth_-- > 1) close();
    if (depth_ == 1) reading_value_ = false;
    return true;
  }
  bool start_array(std::size_t) {
    ++depth_;
    if (depth_ == 1) return true;  // not an object: it has no keys
    if (depth_ == 2 && top_is_object_) {
      // An empty array therefore ends up as an empty byte vector, not as JSON.
      bytes_.emplace();
      return true;
    }
    return open(json::array());
  }
  bool end_array() {
    // bytes_ still being set means every element fitted in a byte. Otherwise the array is already
    // in the map as JSON and only its stack frame needs closing.
    if (depth_ == 2 && bytes_) {
      out_.values_[key_] = std::move(*bytes_);
      bytes_.reset();
    } else if (depth_ > 1) {
      close();
    }
    --depth_;
    if (depth_ == 1) reading_value_ = false;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    error_ = e.what();
    if (reading_value_) error_key_ = key_;
    return false;
  }

  const std::string& error() const { return error_; }
  // The key whose value was being read when the text turned out malformed.
  const std::optional<std::string>& error_key() const { return error_key_; }

 private:
  bool in_bytes() const { return bytes_.has_value() && stack_.empty(); }

  bool push_byte(std::uint8_t b) {
    bytes_->push_back(b);
    return true;
  }

  // Leaves byte mode for the array under construction.
  void bytes_to_json() {
    json arr = json::array();
    // The extra place is for the element that ended byte mode: with [1,2,"x"], the bytes 1 and 2
    // are moved over and "x" follows.
    arr.get_ref<json::array_t&>().reserve(bytes_->size() + 1);
    for (std::uint8_t b : *bytes_) arr.push_back(b);
    bytes_.reset();
    out_.values_[key_] = std::move(arr);
    // The pointer stays valid because map nodes do not move and this slot is not reassigned while
    // its array is open.
    stack_.push_back(&std::get<json>(out_.values_[key_]));
    keys_.emplace_back();
  }

  // parent_depth: nesting of the container that receives the value.
  json* insert(json v, int parent_depth) {
    // Converting first puts the array on the stack, so the value that did not fit is appended to
    // it below instead of replacing it.
    if (bytes_) bytes_to_json();
    if (stack_.empty()) {
      if (parent_depth != 1 || !top_is_object_) return nullptr;  // not under a key of the object
      auto& slot = out_.values_[key_];
      slot = std::move(v);
      return &std::get<json>(slot);
    }
    json& parent = *stack_.back();
    if (parent.is_array()) {
      // Growth may move the earlier elements, but those are already closed; the stack points only
      // at containers still open.
      parent.push_back(std::move(v));
      return &parent.back();
    }
    // A repeated key reuses its slot, so the last value wins.
    json& slot = parent[keys_.back()];
    slot = std::move(v);
    return &slot;
  }

  bool value(json v) {
    insert(std::move(v), depth_);
    if (depth_ == 1) reading_value_ = false;
    return true;
  }

  bool open(json container) {
    // depth_ already counts the new container, so its parent is one level up.
    json* p = insert(std::move(container), depth_ - 1);
    if (p) {
      stack_.push_back(p);
      keys_.emplace_back();
    } else {
      // Containers inside a top-level array have nowhere to go. Counting them lets close() pair
      // each end with its start without popping a real frame.
      ++ignored_;
    }
    return true;
  }

  void close() {
    if (ignored_ > 0) {
      --ignored_;
      return;
    }
    if (stack_.empty()) return;
    stack_.pop_back();
    keys_.pop_back();
  }

  CallArgs& out_;
  int depth_ = 0;
  bool top_is_object_ = false;
  std::string key_;
  std::optional<std::vector<std::uint8_t>> bytes_;
  // stack_ holds the open JSON containers, outermost first, and keys_ the pending member name for
  // each. Both must be pushed and popped together; for an array the name stays unused.
  std::vector<json*> stack_;
  std::vector<std::string> keys_;
  int ignored_ = 0;
  bool reading_value_ = false;
  std::string error_;
  std::optional<std::string> error_key_;
};

Result<CallArgs> CallArgs::parse(std::string_view json_text) {
  CallArgs args;
  ArgsBuilder builder(args);
  // The callbacks all return true except parse_error, so a false result means that error() has
  // been filled in.
  if (!json::sax_parse(json_text, &builder)) return fail(builder.error());
  return args;
}

Result<CallArgs> CallArgs::parse_for(std::string_view command, std::string_view json_text) {
  CallArgs args;
  ArgsBuilder builder(args);
  if (json::sax_parse(json_text, &builder)) return args;
  if (builder.error_key()) return fail(refusal_text(*builder.error_key(), command, builder.error()));
  return fail("invalid args for command `" + std::string(command) + "`: " + builder.error());
}

std::string refusal_text(std::string_view key, std::string_view command, std::string_view reason) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + std::string(reason);
}

CallArgs CallArgs::raw_payload() {
  CallArgs args;
  args.raw_ = true;
  return args;
}

const CallArgs::Value* CallArgs::find(std::string_view key) const {
  auto it = values_.find(key);
  return it == values_.end() ? nullptr : &it->second;
}

Failure ArgDecoder::refuse(std::string_view key, const std::string& reason) const {
  return fail(refusal_text(key, command_, reason));
}

Result<const CallArgs::Value*> ArgDecoder::lookup(std::string_view key, Presence presence) const {
  // A raw payload has no named values, so even an optional key is refused here rather than treated
  // as absent.
  if (args_.is_raw()) {
    return refuse(key, "command " + command_ + " expected a value for key " + std::string(key) +
                           " but the IPC call used a bytes payload");
  }
  const CallArgs::Value* v = args_.find(key);
  if (v == nullptr) {
    // A null pointer in a successful result means "not given", which callers must test before
    // dereferencing.
    if (presence == Presence::Optional) return static_cast<const CallArgs::Value*>(nullptr);
    return refuse(key, "command " + command_ + " missing required key " + std::string(key));
  }
  // An explicit null counts as absent for optional keys only; for a required key it goes on to the
  // getter's type check.
  if (const json* j = std::get_if<json>(v); j && j->is_null() && presence == Presence::Optional) {
    return static_cast<const CallArgs::Value*>(nullptr);
  }
  return v;
}

namespace {

// Byte arrays that were kept as bytes read back as a JSON array for the
// rare argument that expected something else.
json as_json(const CallArgs::Value& v) {
  if (const json* j = std::get_if<json>(&v)) return *j;
  return json(std::get<std::vector<std::uint8_t>>(v));
}

}  // namespace

Result<std::string> ArgDecoder::text(std::string_view key) const {
  auto v = lookup(key, Presence::Required);
  if (!v) return Failure{v.error()};
  const json j = as_json(**v);
  if (!j.is_string()) return refuse(key, json_mismatch(j, "a string"));
  return j.get<std::string>();
}

Result<std::optional<std::string>> ArgDecoder::optional_text(std::string_view key) const {
  auto v = lookup(key, Presence::Optional);
  if (!v) return Failure{v.error()};
  if (*v == nullptr) return std::optional<std::string>{};
  const json j = as_json(**v);
  if (!j.is_string()) return refuse(key, json_mismatch(j, "a string"));
  return std::optional<std::string>(j.get<std::string>());
}

Result<double> ArgDecoder::number(std::string_view key) const {
  auto v = lookup(key, Presence::Required);
  if (!v) return Failure{v.error()};
  const json j = as_json(**v);
  // Whole numbers pass too and are converted to double.
  if (!j.is_number()) return refuse(key, json_mismatch(j, "f64"));
  return j.get<double>();
}

Result<std::optional<std::uint32_t>> ArgDecoder::optional_count(std::string_view key) const {
  auto v = lookup(key, Presence::Optional);
  if (!v) return Failure{v.error()};
  if (*v == nullptr) return std::optional<std::uint32_t>{};
  const json j = as_json(**v);
  // is_number_integer is also true for unsigned values, so the unsigned test comes first and the
  // signed read sees only signed ones. 4294967295 is accepted, 4294967296 and -1 are out of range,
  // and 1.5 is a type mismatch.
  if (j.is_number_unsigned() || (j.is_number_integer() && j.get<std::int64_t>() >= 0)) {
    auto n = j.get<std::uint64_t>();
    if (n > std::numeric_limits<std::uint32_t>::max()) return refuse(key, json_out_of_range(j, "u32"));
    return std::optional<std::uint32_t>(static_cast<std::uint32_t>(n));
  }
  if (j.is_number_integer()) return refuse(key, json_out_of_range(j, "u32"));
  return refuse(key, json_mismatch(j, "u32"));
}

Result<std::vector<std::uint8_t>> ArgDecoder::bytes(std::string_view key) const {
  auto v = lookup(key, Presence::Required);
  if (!v) return Failure{v.error()};
  // The usual case: the parser already checked each element, so the bytes are copied without a
  // JSON detour.
  if (const auto* b = std::get_if<std::vector<std::uint8_t>>(*v)) return *b;
  const json& j = std::get<json>(**v);
  if (!j.is_array()) return refuse(key, json_mismatch(j, "a sequence"));
  std::vector<std::uint8_t> out;
  out.reserve(j.size());
  // A parsed array gets this far only if some element broke byte mode, so the loop finds the first
  // offender to name: [1,300,"x"] is refused for 300, not for "x".
  for (const json& e : j) {
    if (e.is_number_unsigned() || (e.is_number_integer() && e.get<std::int64_t>() >= 0)) {
      if (e.get<std::uint64_t>() > 255) return refuse(key, json_out_of_range(e, "u8"));
      out.push_back(static_cast<std::uint8_t>(e.get<std::uint64_t>()));
    } else if (e.is_number_integer()) {
      return refuse(key, json_out_of_range(e, "u8"));
    } else {
      return refuse(key, json_mismatch(e, "u8"));
    }
  }
  return out;
}

Result<std::optional<printing::LabelFormat>> ArgDecoder::optional_format(std::string_view key) const {
  auto v = lookup(key, Presence::Optional);
  if (!v) return Failure{v.error()};
  if (*v == nullptr) return std::optional<printing::LabelFormat>{};
  // The format decoder's own error becomes the reason in the refusal, so the page still sees the
  // key and command.
  auto f = printing::decode_label_format(as_json(**v));
  if (!f) return refuse(key, f.error());
  return std::optional<printing::LabelFormat>(std::move(f).value());
}

}  // namespace varnoket::host
