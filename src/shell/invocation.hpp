#pragma once
// One call from the page through the bridge, and the way to answer it. The
// answer may come later (asynchronous plugins), so the reply is shared.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace varnoket::shell {

class Reply {
 public:
  virtual ~Reply() = default;
  // Resolves the page's promise with a JSON value given as text.
  virtual void value_json(const std::string& json) = 0;
  // Rejects the page's promise with a plain text.
  virtual void error(const std::string& text) = 0;
  // Resolves the page's promise with an ArrayBuffer.
  virtual void bytes(const std::vector<std::uint8_t>& data) = 0;
};

struct Invocation {
  std::string name;
  // The arguments object as JSON text ("{}" when the page sent none).
  std::string args_json = "{}";
  // The page sent an ArrayBuffer or typed array instead of an object.
  bool raw_payload = false;
  // Arguments that are arrays of byte values, carried apart from the JSON
  // text; each stands for its key's value there.
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> byte_args;
};

// Answers true when it took the call (and answered or will answer it).
using InvokeHandler = std::function<bool(const Invocation&, const std::shared_ptr<Reply>&)>;

}  // namespace varnoket::shell
