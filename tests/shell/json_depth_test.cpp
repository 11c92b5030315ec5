/*
 * Passes argument texts on both sides of kMaxJsonDepth to deep_nesting_refusal. A result of
 * nullopt lets the call go on, and a text refuses it, naming the argument and the command.
 */
#include "shell/json_depth.hpp"

#include <gtest/gtest.h>

#include <string>

namespace varnoket::shell {
namespace {

// Gives all opening brackets and then as many closing ones: nested(3) is "[[[]]]".
std::string nested(int depth, char open = '[', char close = ']') {
  return std::string(static_cast<std::size_t>(depth), open) + std::string(static_cast<std::size_t>(depth), close);
}

TEST(DeepNesting, RefusesTheArgumentThatNestsTooDeep) {
  const std::string limit = std::to_string(kMaxJsonDepth);
  struct Case {
    const char* name;
    std::string args;
    std::optional<std::string> refusal;
  };
  // The outer object is a level of its own, so its value may nest kMaxJsonDepth - 1 lists and is
  // refused with kMaxJsonDepth. A list with no object around it has no key to blame and is
  // reported as `arguments`.
  const Case cases[] = {
      {"flat", R"({"rid":1,"key":"a","value":{"b":[1,2]}})", std::nullopt},
      {"at the limit", R"({"value":)" + nested(kMaxJsonDepth - 1) + "}", std::nullopt},
      {"one past the limit", R"({"rid":1,"value":)" + nested(kMaxJsonDepth) + "}",
       "invalid args `value` for command `plugin:store|set`: the value is nested deeper than " + limit + " levels"},
      {"a hundred thousand deep", R"({"key":"x","payload":)" + nested(100000) + "}",
       "invalid args `payload` for command `plugin:store|set`: the value is nested deeper than " + limit + " levels"},
      {"brackets inside texts do not count", R"({"value":")" + std::string(100000, '[') + R"(\"[","other":1})",
       std::nullopt},
      {"an escaped key name", R"({"a\"b":)" + nested(kMaxJsonDepth + 5, '[', ']') + "}",
       "invalid args `a\"b` for command `plugin:store|set`: the value is nested deeper than " + limit + " levels"},
      {"nesting without a key", nested(kMaxJsonDepth + 1),
       "invalid args `arguments` for command `plugin:store|set`: the value is nested deeper than " + limit + " levels"},
  };
  for (const auto& c : cases) EXPECT_EQ(deep_nesting_refusal("plugin:store|set", c.args), c.refusal) << c.name;
}

}  // namespace
}  // namespace varnoket::shell
