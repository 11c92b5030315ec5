#pragma once
// Signing for the marking system with cryptcp, or csptest when cryptcp is
// missing: argument checks, a private work folder per signing, the run, the
// signature file and its checks. Answers the signature in base64.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "common/result.hpp"
#include "crypto/config.hpp"
#include "crypto/discovery.hpp"
#include "crypto/signature_shape.hpp"

namespace varnoket::crypto {

Result<std::string> sign_auth_data(const std::string& data, const std::string& thumbprint, const CryptoConfig& config);
Result<std::string> sign_document(const std::string& document_base64, const std::string& document_type,
                                  const std::string& thumbprint, const CryptoConfig& config);

bool is_valid_thumbprint(std::string_view text);
// A new owner-only folder in the temporary folder.
Result<std::filesystem::path> create_sign_workdir(const CryptoConfig& config);
Result<std::string> sign_with_crypto_tool(const SigningTool& tool, const std::filesystem::path& work_dir,
                                          std::span<const std::uint8_t> bytes, const std::string& thumbprint,
                                          SignatureKind kind, const CryptoConfig& config);
// csptest's usage text: both streams of `csptest -sfsign`, "" when the run failed.
std::string csptest_usage_probe(const std::filesystem::path& csptest, const CryptoConfig& config);

}  // namespace varnoket::crypto
