#pragma once
// Bodies of the signing commands, called by the command table with decoded
// arguments.

#include <optional>
#include <string>

#include "host/answer.hpp"

namespace varnoket::host {

Answer cmd_crypto_available();
Answer cmd_set_crypto_dir(const std::optional<std::string>& path);
Answer cmd_crypto_diagnose();
Answer cmd_list_certificates();
Answer cmd_sign_auth_data(const std::string& data, const std::string& thumbprint);
Answer cmd_sign_document(const std::string& document_base64, const std::string& document_type,
                         const std::string& thumbprint);

}  // namespace varnoket::host
