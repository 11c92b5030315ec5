#pragma once
// Pictures from other hosts (goods photos), loaded for the page by the shell
// rather than by the engine, which reads an image's body to its end however
// long it is. The page shows "picture://localhost/?url=" followed by the
// encoded https address; the shell fetches it with a size and a time limit,
// aborts a load past either, and answers only raster images. The address must be
// https without a user part, so is every redirect; the session keeps no
// cookies and answers no request for credentials.

#include <filesystem>
#include <memory>
#include <string_view>

#include "shell/shell.hpp"

namespace varnoket::shell {

inline constexpr std::string_view kPictureScheme = "picture";

struct PictureOptions {
  // Test runs only: the certificate authorities to trust instead of the
  // system's.
  std::filesystem::path ca_file;
};

class PicturePlugin final : public Plugin {
 public:
  explicit PicturePlugin(PictureOptions options);
  ~PicturePlugin() override;

  std::string_view name() const override { return "picture"; }
  Result<void> setup(Shell& shell) override;
  void on_web_context(WebKitWebContext* context) override;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace varnoket::shell
