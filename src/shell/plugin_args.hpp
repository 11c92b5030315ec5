#pragma once
// The arguments object of a plugin call, read with clear refusals instead of
// exceptions: a page that sends the wrong shape gets a text, not a crash.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace varnoket::shell {

class PluginArgs {
 public:
  static Result<PluginArgs> parse(std::string_view json);

  const nlohmann::ordered_json& raw() const { return args_; }
  bool has(const char* key) const;
  Result<std::string> text(const char* key) const;
  Result<std::int64_t> integer(const char* key) const;
  // The value under key, or null when absent.
  nlohmann::ordered_json value(const char* key) const;

 private:
  explicit PluginArgs(nlohmann::ordered_json args) : args_(std::move(args)) {}
  nlohmann::ordered_json args_;
};

}  // namespace varnoket::shell
