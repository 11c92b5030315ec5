#pragma once
// Whether signing can work here, the folder the user names for CryptoPro,
// and a diagnosis text for support.

#include <optional>
#include <string>

#include "crypto/config.hpp"
#include "crypto/records.hpp"

namespace varnoket::crypto {

CryptoStatus crypto_available(const CryptoConfig& config);
// A path of only spaces, or none, clears the folder.
CryptoStatus set_crypto_dir(const std::optional<std::string>& path, const CryptoConfig& config);
std::string crypto_diagnose(const CryptoConfig& config);

}  // namespace varnoket::crypto
