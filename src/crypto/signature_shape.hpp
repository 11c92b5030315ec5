#pragma once
// Checks that a signature has the form the marking system accepts: CMS
// signed data with the signer's certificate, carrying the data for an
// authorisation string and not carrying it for a document.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "common/result.hpp"

namespace varnoket::crypto {

using Bytes = std::span<const std::uint8_t>;

enum class SignatureKind { Auth, Document };

struct DerElement {
  std::uint8_t tag = 0;
  Bytes content;
  Bytes rest;
};

// One definite-length DER element; none when it cannot be read.
std::optional<DerElement> read_der_element(Bytes input);
// A signature that is not DER signed data is let through unchecked.
Result<void> check_signature_shape(Bytes signature, SignatureKind kind);
// A signature that parses as CMS must be signed data with at least one
// signer, and every signer must be the certificate with this SHA-1
// thumbprint; bytes that do not parse as CMS are let through.
Result<void> check_signer(Bytes signature, std::string_view thumbprint);

}  // namespace varnoket::crypto
