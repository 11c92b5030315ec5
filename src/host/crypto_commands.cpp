/*
 * Runs the signing commands by calling the crypto functions with one shared configuration. Results
 * that can fail become a Failure with the error text or a JSON value. Availability, the folder
 * change and the diagnosis have no failure branch here, so whatever they report travels inside the
 * JSON answer.
 */
#include "host/crypto_commands.hpp"

#include "crypto/certificates.hpp"
#include "crypto/config.hpp"
#include "crypto/records.hpp"
#include "crypto/signing.hpp"
#include "crypto/status.hpp"

namespace varnoket::host {
namespace {

// Built on the first call and kept until the process ends, so every command sees the same object.
// The language makes this first construction thread-safe.
const crypto::CryptoConfig& config() {
  static const crypto::CryptoConfig c;
  return c;
}

// Shared by both signing commands, whose success value is a single string.
Answer text_answer(const Result<std::string>& r) {
  if (!r) return Failure{r.error()};
  return nlohmann::ordered_json(*r);
}

}  // namespace

Answer cmd_crypto_available() { return nlohmann::ordered_json(crypto::to_json(crypto::crypto_available(config()))); }

Answer cmd_set_crypto_dir(const std::optional<std::string>& path) {
  return nlohmann::ordered_json(crypto::to_json(crypto::set_crypto_dir(path, config())));
}

Answer cmd_crypto_diagnose() { return nlohmann::ordered_json(crypto::crypto_diagnose(config())); }

Answer cmd_list_certificates() {
  auto list = crypto::list_certificates(config());
  if (!list) return Failure{list.error()};
  return nlohmann::ordered_json(crypto::to_json(*list));
}

Answer cmd_sign_auth_data(const std::string& data, const std::string& thumbprint) {
  return text_answer(crypto::sign_auth_data(data, thumbprint, config()));
}

Answer cmd_sign_document(const std::string& document_base64, const std::string& document_type,
                         const std::string& thumbprint) {
  return text_answer(crypto::sign_document(document_base64, document_type, thumbprint, config()));
}

}  // namespace varnoket::host
