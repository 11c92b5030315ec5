/*
 * Supplies the defaults of CryptoConfig: the install folders, and a temporary folder that falls
 * back to /tmp when the system lookup reports an error.
 */
#include "crypto/config.hpp"

#include <system_error>

namespace varnoket::crypto {

std::vector<std::filesystem::path> default_crypto_dirs() {
  const std::filesystem::path base = "/opt/cprocsp/bin";
  return {base, base / "amd64", base / "arm64", base / "ia32"};
}

std::filesystem::path system_temp_dir() {
  std::error_code ec;
  auto dir = std::filesystem::temp_directory_path(ec);
  return ec ? std::filesystem::path("/tmp") : dir;
}

}  // namespace varnoket::crypto
