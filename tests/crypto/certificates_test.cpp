// Reading `certmgr -list`: records, wording, encodings, tax numbers, errors.
#include <gtest/gtest.h>

#include "crypto/certificates.hpp"
#include "crypto/text.hpp"
#include "standin.hpp"

namespace varnoket::crypto::testing {
namespace {

// Both are 40 digits long and in upper case, so the lower-casing that a thumbprint goes through
// shows in the results.
const std::string kA = "A1B2C3D4E5F60718293A4B5C6D7E8F9012345678";
const std::string kB = "00112233445566778899AABBCCDDEEFF00112233";

TEST(CertificateListing, RecordsOpenAtNumberedDashLines) {
  const std::string text = "banner\nSHA1 Hash : " + kB + "\n" +  // before the first record: ignored
                           "1-------\r\n"
                           "Subject : CN=Первый, INN=1234\n"
                           "Issuer : CN=CA\n"
                           "SHA1 Hash : " +
                           kA +
                           "\n"
                           "Not valid before : 01/01/2025 00:00:00 UTC\n"
                           "Not valid after  : 01/01/2026 00:00:00 UTC\n"
                           "Subject : CN=Второй\n"  // a later line replaces an earlier one
                           "no colon here\n"
                           "PrivateKey Link : No\n"
                           "  12------- \n"
                           "SubjKeyID : " +
                           kB + "\nSHA1 Hash : " + kA +
                           "\n"
                           "3-------\n"
                           "Subject : CN=no thumbprint\n";
  // Three dash lines open records but two come back: the last record holds no 40-digit value and
  // is dropped. The number need not follow on from 1, and a carriage return or blanks around the
  // line do not matter.
  const auto list = parse_certificate_listing(text);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].thumbprint, ascii_lower(kA));
  EXPECT_EQ(list[0].subject, "CN=Второй");
  EXPECT_EQ(list[0].issuer, "CN=CA");
  EXPECT_EQ(list[0].valid_from, "01/01/2025 00:00:00 UTC");
  EXPECT_EQ(list[0].valid_to, "01/01/2026 00:00:00 UTC");
  EXPECT_FALSE(list[0].has_private_key);
  EXPECT_EQ(list[1].thumbprint, ascii_lower(kB));  // the first 40-hex value, whatever its key
  EXPECT_EQ(list[1].subject, "");
  EXPECT_FALSE(list[1].valid_from);
  // A missing subject or issuer is an empty string in the JSON, while missing dates and tax
  // numbers are null; with no key line at all, hasPrivateKey is false.
  EXPECT_EQ(to_json(list[1]).dump(),
            R"({"thumbprint":"00112233445566778899aabbccddeeff00112233","subject":"","issuer":"","inn":null,)"
            R"("innLe":null,"innPersonal":null,"validFrom":null,"validTo":null,"hasPrivateKey":false})");
}

TEST(CertificateListing, PrivateKeyLines) {
  struct Case {
    std::string line;
    bool has_key;
  };
  // Letter case and the blank in "PrivateKey Link" do not matter. For those keys the value
  // decides: No, none and Нет mean no key. A container line means a key whatever its value, so
  // even "Контейнер : Нет" gives true.
  const std::vector<Case> cases{
      {"PrivateKey Link : Yes", true},
      {"privatekeylink : No", false},
      {"PRIVATEKEY : none", false},
      {"Ссылка на закрытый ключ : Нет", false},
      {"Доступ к закрытому ключу : есть", true},
      {"Container : x", true},
      {"Контейнер : Нет", true},
      {"Other : Yes", false},
  };
  for (const auto& c : cases) {
    // The SHA1 line has to be there: a record without a thumbprint is left out of the list, and
    // there would be nothing to look at.
    const auto list = parse_certificate_listing("1---\nSHA1 : " + kA + "\n" + c.line + "\n");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].has_private_key, c.has_key) << c.line;
  }
}

TEST(CertificateListing, TaxNumbersFromTheSubject) {
  struct Case {
    std::string subject;
    std::optional<std::string> le, personal, inn;
  };
  // Only digits are kept, leading zeros included: "7701 234-567" gives 7701234567 and "00 12"
  // gives 0012. The first of two INN entries counts, not the 999 after it; a value without digits
  // is as good as absent, and short numbers such as 77 and 12 pass. inn takes inn_le when there is
  // one, else inn_personal.
  const std::vector<Case> cases{
      {"CN=x, ИНН ЮЛ=7701 234-567, ИНН=771234567890", "7701234567", "771234567890", "7701234567"},
      {"CN=x, INN=500100732259, INN=999", std::nullopt, "500100732259", "500100732259"},
      {"OID.1.2.643.100.4=7701234567, 1.2.643.3.131.1.1=12", "7701234567", "12", "7701234567"},
      {"иннюл=77, inn=", "77", std::nullopt, "77"},
      {"innle = abc, INN=\"00 12\"", std::nullopt, "0012", "0012"},
  };
  for (const auto& c : cases) {
    CertificateFields f;
    f.thumbprint = ascii_lower(kA);
    f.subject = c.subject;
    const auto cert = certificate_from_fields(f);
    EXPECT_EQ(cert.inn_le, c.le) << c.subject;
    EXPECT_EQ(cert.inn_personal, c.personal) << c.subject;
    EXPECT_EQ(cert.inn, c.inn) << c.subject;
  }
}

class CertificateStore : public StandinTest {};

TEST_F(CertificateStore, ListsTheStoreInEveryWordingAndEncoding) {
  install_default({"certmgr"});
  for (const char* lang : {"en", "ru"}) {
    for (const char* enc : {"utf8", "cp866", "cp1251"}) {
      ::setenv("VN_CP_LANG", lang, 1);
      ::setenv("VN_CP_ENCODING", enc, 1);
      ::setenv("VN_CP_NOKEY", "dash", 1);
      auto list = list_certificates(config_);
      const std::string where = std::string(lang) + "/" + enc;
      ASSERT_TRUE(list.ok()) << where << ": " << list.error();
      // Ends the test on a short list, since the checks below index up to element 4.
      ASSERT_EQ(list->size(), 5u) << where;
      const auto& org = (*list)[0];
      EXPECT_EQ(org.thumbprint, thumbprint("org")) << where;
      EXPECT_TRUE(org.valid_from && org.valid_from->ends_with("GMT")) << where;
      EXPECT_TRUE(org.valid_to && org.valid_to->ends_with("GMT")) << where;
      EXPECT_TRUE(org.has_private_key) << where;
      EXPECT_EQ((*list)[1].thumbprint, thumbprint("twin")) << where;
      // The other five pairs decode: UTF-8 is recognised as such, Russian field names give away
      // ru/cp1251, and CP866 is what undecided bytes are read as.
      if (where == "en/cp1251") {
        // Without a Russian field name the bytes read as CP866: the English
        // keys still work, the Cyrillic values come out garbled.
        EXPECT_NE(org.subject.find("CN=\""), std::string::npos) << where;
        // The "ИНН ЮЛ" key stands inside the subject's value, so it is garbled too and no number
        // is found under it.
        EXPECT_FALSE(org.inn_le) << where;
      } else {
        EXPECT_EQ(org.issuer, "CN=Тестовый УЦ Варнокет, O=ООО Тестовый удостоверяющий центр, C=RU") << where;
        EXPECT_EQ(org.subject,
                  R"(CN="ООО ""Ромашка"", склад", O=ООО Ромашка, ИНН ЮЛ=7701234567, ИНН=771234567890, C=RU)")
            << where;
        EXPECT_EQ(org.inn, "7701234567") << where;
        EXPECT_EQ(org.inn_personal, "771234567890") << where;
        // This one has just the personal number, so inn falls back to it.
        EXPECT_EQ((*list)[2].inn, "500100732259") << where;
        EXPECT_FALSE((*list)[2].inn_le) << where;
      }
      EXPECT_FALSE((*list)[3].has_private_key) << where;
      // Its serial number, printed bare before the hash line, is the first
      // value of 40 hexadecimal digits in the record, so it is what the
      // listing takes for the thumbprint.
      EXPECT_EQ((*list)[4].thumbprint, "7c0000a1b2c3d4e5f60718293a4b5c6d7e8f9012") << where;
      EXPECT_NE((*list)[4].thumbprint, thumbprint("serial")) << where;
    }
  }
  // Listing is expected to start the tool by its full path in the install folder, with -list as
  // the single argument.
  for (const auto& run : runs()) EXPECT_EQ(run, (std::vector<std::string>{(opt_ / "certmgr").string(), "-list"}));
}

TEST_F(CertificateStore, EmptyStoreAndErrors) {
  // Asked before the tool is put in place, so the order matters: after install_default this error
  // no longer comes up.
  EXPECT_EQ(list_certificates(config_).error(), "КриптоПро не найден: нет утилиты certmgr");
  install_default({"certmgr"});
  ::setenv("VN_CP_LISTING", "empty", 1);
  auto list = list_certificates(config_);
  ASSERT_TRUE(list.ok());
  // An empty store is a success with no records, not an error.
  EXPECT_TRUE(list->empty());

  ::setenv("VN_CP_LISTING", "error", 1);
  ::setenv("VN_CP_LANG", "ru", 1);
  ::setenv("VN_CP_ENCODING", "cp1251", 1);
  // Not a listing: undecidable bytes decode as CP866, so Windows-1251 text is garbled but still reported.
  EXPECT_TRUE(list_certificates(config_).error().starts_with("certmgr вернул ошибку: "))
      << list_certificates(config_).error();
  ::setenv("VN_CP_ENCODING", "utf8", 1);
  EXPECT_EQ(list_certificates(config_).error(), "certmgr вернул ошибку: Ошибка: хранилище сертификатов недоступно");
  ::setenv("VN_CP_LISTING", "error-silent", 1);
  EXPECT_EQ(list_certificates(config_).error(), "certmgr вернул ошибку: сертификаты не найдены");
}

}  // namespace
}  // namespace varnoket::crypto::testing
