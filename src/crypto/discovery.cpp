/*
 * Locates a tool by its exact file name and picks the one that signs. The folder list is the
 * user's override followed by the configured defaults, and find_crypto_tool goes over it twice,
 * first the folders themselves and then their direct subfolders. find_signing_tool turns to
 * csptest only when cryptcp is not found, and callers have to handle Kind::None when neither is.
 */
#include "crypto/discovery.hpp"

#include <system_error>

#include "crypto/state.hpp"

namespace varnoket::crypto {
namespace fs = std::filesystem;

namespace {

bool is_file_at(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);  // follows symbolic links
}

}  // namespace

std::vector<fs::path> crypto_dir_candidates() {
  const auto dir = crypto_dir_override();
  if (!dir) return {};
  const fs::path base(*dir);
  std::vector<fs::path> out{base};
  for (const char* sub : {"CSP", "cryptcp", "bin", "SDK", "CAdES"}) out.push_back(base / sub);
  return out;
}

std::vector<fs::path> all_crypto_dirs(const CryptoConfig& config) {
  auto dirs = crypto_dir_candidates();
  dirs.insert(dirs.end(), config.default_dirs.begin(), config.default_dirs.end());
  return dirs;
}

std::optional<fs::path> find_crypto_tool(const std::string& name, const CryptoConfig& config) {
  const auto dirs = all_crypto_dirs(config);
  for (const auto& dir : dirs) {
    if (is_file_at(dir / name)) return dir / name;
  }
  // Subfolders are opened only after the whole list was tried directly, so a tool right in a
  // default folder beats one nested below the named folder.
  for (const auto& dir : dirs) {
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) continue;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      if (ec) break;
      std::error_code type_ec;
      // Linked folders are not entered, although the tool itself may be a link to a regular file.
      if (!it->is_directory(type_ec) || it->is_symlink(type_ec)) continue;
      if (is_file_at(it->path() / name)) return it->path() / name;
    }
  }
  return std::nullopt;
}

SigningTool find_signing_tool(const CryptoConfig& config) {
  if (auto p = find_crypto_tool("cryptcp", config)) return {SigningTool::Kind::Cryptcp, *p};
  if (auto p = find_crypto_tool("csptest", config)) return {SigningTool::Kind::Csptest, *p};
  return {};
}

std::string tool_name(SigningTool::Kind kind) {
  switch (kind) {
    case SigningTool::Kind::Cryptcp:
      return "cryptcp";
    case SigningTool::Kind::Csptest:
      return "csptest";
    case SigningTool::Kind::None:
      break;
  }
  return "";
}

}  // namespace varnoket::crypto
