#pragma once
// The certificates of the CryptoPro store, read from `certmgr -list` in its
// English or Russian wording.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "crypto/config.hpp"
#include "crypto/records.hpp"

namespace varnoket::crypto {

// Fields of one listing record as read, before the record is built.
struct CertificateFields {
  std::optional<std::string> thumbprint;
  std::optional<std::string> subject;
  std::optional<std::string> issuer;
  std::optional<std::string> valid_from;
  std::optional<std::string> valid_to;
  bool has_private_key = false;
};

Certificate certificate_from_fields(const CertificateFields& fields);
// Records in listing order; records without a thumbprint are left out.
std::vector<Certificate> parse_certificate_listing(std::string_view text);
Result<std::vector<Certificate>> list_certificates(const CryptoConfig& config);

}  // namespace varnoket::crypto
