/*
 * Builds the JSON form of the status and certificate records. ordered_json writes keys in the
 * order they were inserted, so moving an assignment here changes the output, and or_null keeps the
 * key of an absent value in place.
 */
#include "crypto/records.hpp"

namespace varnoket::crypto {
namespace {

// Both branches are wrapped because the conditional operator needs one common type for a string
// and a null.
nlohmann::ordered_json or_null(const std::optional<std::string>& v) {
  return v ? nlohmann::ordered_json(*v) : nlohmann::ordered_json(nullptr);
}

}  // namespace

nlohmann::ordered_json to_json(const CryptoStatus& s) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["available"] = s.available;
  j["certmgrPath"] = or_null(s.certmgr_path);
  j["cryptcpPath"] = or_null(s.cryptcp_path);
  j["version"] = or_null(s.version);
  j["searched"] = s.searched;
  j["csptestPath"] = or_null(s.csptest_path);
  return j;
}

nlohmann::ordered_json to_json(const Certificate& c) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["thumbprint"] = c.thumbprint;
  j["subject"] = c.subject;
  j["issuer"] = c.issuer;
  j["inn"] = or_null(c.inn);
  j["innLe"] = or_null(c.inn_le);
  j["innPersonal"] = or_null(c.inn_personal);
  j["validFrom"] = or_null(c.valid_from);
  j["validTo"] = or_null(c.valid_to);
  j["hasPrivateKey"] = c.has_private_key;
  return j;
}

nlohmann::ordered_json to_json(const std::vector<Certificate>& certificates) {
  // Starting from an array makes an empty list come out as [] and not as null.
  nlohmann::ordered_json j = nlohmann::ordered_json::array();
  for (const auto& c : certificates) j.push_back(to_json(c));
  return j;
}

}  // namespace varnoket::crypto
