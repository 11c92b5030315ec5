#pragma once
// Finding the CryptoPro tools: the folder the user named and its usual
// subfolders, then the install folders, then one level below each of them.
// The search path is never used, so a same-named program elsewhere cannot be
// picked up by accident.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "crypto/config.hpp"

namespace varnoket::crypto {

// The named folder and its subfolders CSP, cryptcp, bin, SDK and CAdES, or
// nothing when no folder is named.
std::vector<std::filesystem::path> crypto_dir_candidates();
// Named-folder candidates followed by the install folders, in search order.
std::vector<std::filesystem::path> all_crypto_dirs(const CryptoConfig& config);
std::optional<std::filesystem::path> find_crypto_tool(const std::string& name, const CryptoConfig& config);

struct SigningTool {
  enum class Kind { None, Cryptcp, Csptest };
  Kind kind = Kind::None;
  std::filesystem::path path;
};

SigningTool find_signing_tool(const CryptoConfig& config);
std::string tool_name(SigningTool::Kind kind);

}  // namespace varnoket::crypto
