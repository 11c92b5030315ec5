#pragma once
// The two records the signing commands answer to the page. Their JSON keys
// keep the order written here and every key is present (null when absent).

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace varnoket::crypto {

struct CryptoStatus {
  bool available = false;
  std::optional<std::string> certmgr_path;
  std::optional<std::string> cryptcp_path;
  std::optional<std::string> version;
  std::vector<std::string> searched;
  std::optional<std::string> csptest_path;
};

struct Certificate {
  std::string thumbprint;  // 40 lower-case hexadecimal digits
  std::string subject;
  std::string issuer;
  std::optional<std::string> inn;
  std::optional<std::string> inn_le;
  std::optional<std::string> inn_personal;
  std::optional<std::string> valid_from;
  std::optional<std::string> valid_to;
  bool has_private_key = false;
};

nlohmann::ordered_json to_json(const CryptoStatus& status);
nlohmann::ordered_json to_json(const Certificate& certificate);
nlohmann::ordered_json to_json(const std::vector<Certificate>& certificates);

}  // namespace varnoket::crypto
