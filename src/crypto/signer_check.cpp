/*
 * Uses OpenSSL to check that a CMS signature was made by the chosen certificate. The bytes are
 * parsed, the content type and the signer list are checked, and each signer must then match an
 * embedded certificate whose SHA-1 digest equals the thumbprint. This settles which certificate is
 * named as signer; the signature value itself is not verified here.
 */
#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/x509.h>

#include <array>
#include <memory>
#include <string>

#include "crypto/signature_shape.hpp"
#include "crypto/text.hpp"

namespace varnoket::crypto {
namespace {

const char* const kWrongSigner =
    "Подпись сделана не тем сертификатом, который выбран: отпечаток сертификата подписанта не совпадает с "
    "запрошенным. Такую подпись приложение не отдаёт — проверьте, нет ли в хранилище КриптоПро другого сертификата "
    "с тем же именем.";

const char* const kAdvice =
    " Обновите приложение; если не помогло, пришлите в поддержку справку по КриптоПро из настроек.";

struct BioFree {
  void operator()(BIO* b) const { BIO_free(b); }
};
struct CmsFree {
  void operator()(CMS_ContentInfo* c) const { CMS_ContentInfo_free(c); }
};
// CMS_get1_certs gives the caller a reference to each certificate as well as the stack, so both
// are released.
struct CertsFree {
  void operator()(STACK_OF(X509) * s) const { sk_X509_pop_free(s, X509_free); }
};

std::string sha1_hex(X509* cert) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> md{};
  unsigned int len = 0;
  // An empty string cannot equal a 40-digit thumbprint, so a failed digest counts as no match.
  if (X509_digest(cert, EVP_sha1(), md.data(), &len) != 1) return "";
  static const char* const kHex = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < len; ++i) {
    out += kHex[md[i] >> 4];
    out += kHex[md[i] & 0x0F];
  }
  return out;
}

}  // namespace

Result<void> check_signer(Bytes signature, std::string_view thumbprint) {
  std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(signature.data(), static_cast<int>(signature.size())));
  if (!bio) return {};
  std::unique_ptr<CMS_ContentInfo, CmsFree> cms(d2i_CMS_bio(bio.get(), nullptr));
  if (!cms) return {};
  const ASN1_OBJECT* type = CMS_get0_type(cms.get());
  if (OBJ_obj2nid(type) != NID_pkcs7_signed) {
    std::array<char, 128> oid{};
    // The final 1 asks for the dotted number even when OpenSSL knows a name for the type.
    OBJ_obj2txt(oid.data(), static_cast<int>(oid.size()), type, 1);
    return fail(std::string("КриптоПро вернул не подпись: в файле CMS типа ") + oid.data() +
                ", а не подписанные данные (1.2.840.113549.1.7.2)." + kAdvice);
  }
  // This list belongs to `cms` and must not be freed, unlike the certificates fetched below.
  STACK_OF(CMS_SignerInfo)* signers = CMS_get0_SignerInfos(cms.get());
  if (signers == nullptr || sk_CMS_SignerInfo_num(signers) == 0) {
    return fail(std::string("В подписи нет ни одного подписанта — Честный Знак такую не примет.") + kAdvice);
  }
  // The result is null when the signature embeds no certificates; the loop guard then leaves
  // `matched` false and the signer is refused.
  std::unique_ptr<STACK_OF(X509), CertsFree> certs(CMS_get1_certs(cms.get()));
  const std::string wanted = ascii_lower(thumbprint);
  for (int i = 0; i < sk_CMS_SignerInfo_num(signers); ++i) {
    CMS_SignerInfo* si = sk_CMS_SignerInfo_value(signers, i);
    bool matched = false;
    for (int k = 0; certs && k < sk_X509_num(certs.get()); ++k) {
      X509* cert = sk_X509_value(certs.get(), k);
      // A result of 0 means that the certificate fits the signer's identifier. The digest then
      // pins down the exact certificate, as another one could carry the same identifier.
      if (CMS_SignerInfo_cert_cmp(si, cert) == 0 && sha1_hex(cert) == wanted) matched = true;
    }
    if (!matched) return fail(kWrongSigner);
  }
  return {};
}

}  // namespace varnoket::crypto
