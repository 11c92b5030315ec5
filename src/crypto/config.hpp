#pragma once
// Where and how long the CryptoPro tools are run. The program uses the
// defaults; tests point the folders at their own trees and shorten the limit.

#include <chrono>
#include <filesystem>
#include <vector>

namespace varnoket::crypto {

// The usual install folders of CryptoPro CSP.
std::vector<std::filesystem::path> default_crypto_dirs();
// The system temporary folder (TMPDIR or /tmp).
std::filesystem::path system_temp_dir();

inline constexpr std::chrono::milliseconds kToolTimeLimit{20000};

struct CryptoConfig {
  std::vector<std::filesystem::path> default_dirs = default_crypto_dirs();
  std::filesystem::path temp_dir = system_temp_dir();
  std::chrono::milliseconds time_limit = kToolTimeLimit;
};

}  // namespace varnoket::crypto
