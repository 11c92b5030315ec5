#pragma once
// Hands web, mail and phone addresses to the desktop's default handler
// (never through a shell command line), and keeps external links from
// navigating the page: a script in every page sends them here instead.

#include <functional>
#include <memory>
#include <string>

#include "shell/shell.hpp"

namespace varnoket::shell {

// Opens an allowed address and answers the page's call.
using UrlLauncher = std::function<void(const std::string& url, const std::shared_ptr<Reply>& reply)>;

// The desktop's default handler for the address's scheme.
UrlLauncher desktop_launcher();
// Test runs only: appends each address as one line to a file instead of
// starting a program.
UrlLauncher recording_launcher(std::string file);

class OpenerPlugin final : public Plugin {
 public:
  explicit OpenerPlugin(UrlLauncher launcher) : launcher_(std::move(launcher)) {}

  std::string_view name() const override { return "opener"; }
  std::string page_script() const override;
  void handle(std::string_view operation, const std::string& args_json, const std::shared_ptr<Reply>& reply) override;

 private:
  UrlLauncher launcher_;
};

}  // namespace varnoket::shell
