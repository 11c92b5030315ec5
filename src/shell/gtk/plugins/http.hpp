#pragma once
// GET requests for the page through libsoup, limited to the configured
// hosts. The scope is checked on the parsed address and again on every
// redirect, which the plugin follows itself for that reason. A request goes
// through four calls: "fetch" (check and register, answers an id),
// "fetch_send" (status once the headers are in), "fetch_read_body" (the body
// bytes) and "fetch_cancel".

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "shell/shell.hpp"

namespace varnoket::shell {

struct HttpOptions {
  // "host" or "host:port"; requests go only to "https://" + host + "/*".
  std::vector<std::string> hosts;
  // Empty: ".cookies" in the application's cache folder.
  std::filesystem::path cookie_file;
  // Test runs only: the certificate authorities to trust instead of the
  // system's.
  std::filesystem::path ca_file;
};

class HttpPlugin final : public Plugin {
 public:
  explicit HttpPlugin(HttpOptions options);
  ~HttpPlugin() override;

  std::string_view name() const override { return "http"; }
  Result<void> setup(Shell& shell) override;
  void handle(std::string_view operation, const std::string& args_json, const std::shared_ptr<Reply>& reply) override;
  void on_exit() override;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace varnoket::shell
