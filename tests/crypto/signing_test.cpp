// Signing with the stand-in cryptcp and csptest: argument checks, command
// lines, signature files, failure reasons, shape and signer checks. Every
// signature answered is checked with OpenSSL against the test CA.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "crypto/base64.hpp"
#include "crypto/runner.hpp"
#include "crypto/signing.hpp"
#include "crypto/state.hpp"
#include "crypto/status.hpp"
#include "crypto/text.hpp"
#include "standin.hpp"

namespace varnoket::crypto::testing {
namespace {
namespace fs = std::filesystem;

// Holds 22 characters including "_" and "-", both of which are accepted; the refusal cases append
// "." or "+" to this same string, so only the added character can be at fault.
const std::string kAuth = "Zm9vYmFyYmF6_quux-0123";
// Mixes quotes, Cyrillic text and the control bytes 1 and 2, so a signature verifies only if the
// document's bytes reached the tool unchanged.
const std::string kDocument = "<?xml version=\"1.0\"?><документ тип=\"LP_RETURN\">\x01\x02</документ>";
const std::string kNotAuth =
    "Отклонено: на подпись принимается только строка авторизации Честного Знака (короткая строка из букв и цифр, как "
    "в ответе /auth/key)";
const std::string kWrongSigner =
    "Подпись сделана не тем сертификатом, который выбран: отпечаток сертификата подписанта не совпадает с "
    "запрошенным. Такую подпись приложение не отдаёт — проверьте, нет ли в хранилище КриптоПро другого сертификата "
    "с тем же именем.";
const std::string kNoCertificate =
    "Подпись создана без сертификата подписанта — Честный Знак по такой не узнает участника и документ отклонит. "
    "Обновите приложение; если не помогло, пришлите в поддержку справку по КриптоПро из настроек.";

// The encoder takes unsigned bytes, hence the cast; the length is passed along, so control
// characters in the text are encoded like the rest.
std::string b64(const std::string& s) {
  return base64_encode({reinterpret_cast<const std::uint8_t*>(s.data()), s.size()});
}

class Signing : public StandinTest {
 protected:
  // The folder check has to come first: the base TearDown deletes root_ and the temp folder in it,
  // and listing a folder that is gone throws.
  void TearDown() override {
    EXPECT_TRUE(temp_entries("varnoket-sign-").empty()) << "a work folder was left behind";
    StandinTest::TearDown();
  }

  // With no content supplied, OpenSSL can verify only what the signature itself carries, and the
  // data it writes out must equal what was signed. A failed ASSERT leaves this helper, not the
  // test that called it.
  void expect_attached(const Result<std::string>& sig, const std::string& data) const {
    ASSERT_TRUE(sig.ok()) << sig.error();
    const auto v = verify(*sig, nullptr);
    ASSERT_TRUE(v.ok) << v.error;
    EXPECT_EQ(v.content, data);
  }
  // Verification is tried twice. Without the document it must fail, since success would mean that
  // the document is embedded; with the document it must pass. The content is not compared, because
  // here the test supplied it.
  void expect_detached(const Result<std::string>& sig, const std::string& data) const {
    ASSERT_TRUE(sig.ok()) << sig.error();
    EXPECT_FALSE(verify(*sig, nullptr).ok) << "the document travels inside the signature";
    const auto v = verify(*sig, &data);
    ASSERT_TRUE(v.ok) << v.error;
  }
  // The last tool run with the work folder replaced by "W".
  std::vector<std::string> last_run() const {
    // With no logged run the answer is an empty list, so a comparison with an expected command
    // line fails normally instead of calling back() on an empty vector.
    auto r = runs();
    if (r.empty()) return {};
    auto args = r.back();
    for (auto& a : args) {
      const auto pos = a.find("/varnoket-sign-");
      // Work folder names differ from run to run, so everything before the slash that follows the
      // folder name is cut: "/x/tmp/varnoket-sign-12-ab/auth.bin" becomes "W/auth.bin". The
      // argument must name something inside the folder, as substr throws when there is no later
      // slash.
      if (pos != std::string::npos) a = "W" + a.substr(a.find('/', pos + 1));
    }
    return args;
  }
};

// No tool is installed here. The last row of each table is valid input and so reaches the
// "КриптоПро не найден" answer, which shows that the rows above it were refused by their own check
// and not by the missing tool.
TEST_F(Signing, ArgumentsAreCheckedBeforeAnythingRuns) {
  const std::string tp = thumbprint("person");
  struct Case {
    std::string data, thumbprint, error;
  };
  // Lengths 15 and 257 lie just outside the accepted range; 16 and 256 are signed in the next
  // test. The row ending in "Ж" is 18 bytes long in UTF-8, well within the range, so only its
  // alphabet can get it refused.
  const std::vector<Case> auth_cases{
      {std::string(15, 'a'), tp, kNotAuth},
      {std::string(257, 'a'), tp, kNotAuth},
      {kAuth + ".", tp, kNotAuth},
      {kAuth + "+", tp, kNotAuth},
      {"abcdefghijklmnopЖ", tp, kNotAuth},
      {kAuth, tp.substr(1), "Неверный отпечаток сертификата"},
      {kAuth, tp, "КриптоПро не найден: нечем подписывать. Укажите каталог установки в настройках"},
  };
  for (const auto& c : auth_cases) EXPECT_EQ(sign_auth_data(c.data, c.thumbprint, config_).error(), c.error) << c.data;

  struct DocCase {
    std::string document, type, thumbprint, error;
  };
  // The first row has both a wrong type and a wrong thumbprint and must report the type, which
  // fixes the order of the checks. "Q" carries only six bits, less than one byte, and " \n==" is
  // nothing but spacing and padding, so both count as empty rather than as bad base64. A tab and
  // the URL-safe "-" and "_" are refused.
  const std::vector<DocCase> doc_cases{
      {"AAAA", "lk_receipt", "bad", "Отклонено: документ типа «lk_receipt» приложение не подписывает"},
      {"AAAA", "LP_RETURN", tp + "0", "Неверный отпечаток сертификата"},
      {"AA\tAA", "LK_RECEIPT", tp, "Документ пришёл не в base64"},
      {"AA-A", "LK_RECEIPT", tp, "Документ пришёл не в base64"},
      {"AA_A", "LK_RECEIPT", tp, "Документ пришёл не в base64"},
      {"Q", "LK_RECEIPT", tp, "Пустой документ — подписывать нечего"},
      {" \n==", "LK_RECEIPT", tp, "Пустой документ — подписывать нечего"},
      {"AAAA", "LK_RECEIPT", tp, "КриптоПро не найден: нечем подписывать. Укажите каталог установки в настройках"},
  };
  for (const auto& c : doc_cases) {
    EXPECT_EQ(sign_document(c.document, c.type, c.thumbprint, config_).error(), c.error) << c.document;
  }
  EXPECT_TRUE(runs().empty());
}

// All three tools are installed, and the logged command line shows that cryptcp is the one used
// when csptest is there as well.
TEST_F(Signing, CryptcpSignsAuthAttachedAndDocumentsDetached) {
  install_default({"cryptcp", "csptest", "certmgr"});
  const std::string tp = thumbprint("person");
  // The shortest and the longest accepted strings, 16 and 256 characters, with a usual one between
  // them. The thumbprint is given in upper case and must reach the tool in that form, while the
  // signer check still has to match it.
  for (const std::string& data : {std::string(16, 'a'), kAuth, std::string(256, '_')}) {
    expect_attached(sign_auth_data(data, unicode_upper(tp), config_), data);
  }
  EXPECT_EQ(last_run(), (std::vector<std::string>{(opt_ / "cryptcp").string(), "-sign", "-attached", "-cert", "-der",
                                                  "-strict", "-thumbprint", unicode_upper(tp), "W/auth.bin"}));

  // Line breaks, spaces and padding inside the base64 make no difference.
  std::string spaced = b64(kDocument);
  spaced.insert(8, "\r\n ");
  expect_detached(sign_document(spaced, "LP_RETURN", tp, config_), kDocument);
  // A document goes through the same file name, auth.bin, as an authorisation string; only
  // -detached in place of -attached tells the two command lines apart.
  EXPECT_EQ(last_run(), (std::vector<std::string>{(opt_ / "cryptcp").string(), "-sign", "-detached", "-cert", "-der",
                                                  "-strict", "-thumbprint", tp, "W/auth.bin"}));
}

// The limit counts decoded bytes. 5,242,880 bytes and one byte more both take 6,990,508 characters
// in padded base64, so a check on the encoded length could not accept the first and refuse the
// second.
TEST_F(Signing, DocumentSizeLimit) {
  install_default({"cryptcp"});
  const std::string tp = thumbprint("org");
  const std::string five_mib(5 * 1024 * 1024, 'x');
  expect_detached(sign_document(b64(five_mib), "LK_RECEIPT", tp, config_), five_mib);
  EXPECT_EQ(sign_document(b64(five_mib + "y"), "LK_RECEIPT", tp, config_).error(),
            "Документ больше 5 МБ — это не документ вывода из оборота");
}

TEST_F(Signing, CsptestCommandLineFollowsItsUsage) {
  install_default({"csptest", "certmgr"});
  struct Case {
    const char* usage;
    const char* cert;
    bool document;
    std::vector<std::string> tail;  // arguments after -sfsign -sign
  };
  const std::string org = thumbprint("org");
  // The certificate is named in three ways: by -thumbprint, by its thumbprint after -my, or by its
  // common name after -my. The name holds quotes, a comma and spaces, and must still arrive as one
  // argument.
  const std::vector<Case> cases{
      {"full", "org", true, {"-detached", "-add", "-in", "W/auth.bin", "-out", "W/auth.sig", "-thumbprint", org}},
      {"full", "org", false, {"-add", "-in", "W/auth.bin", "-out", "W/auth.sig", "-thumbprint", org}},
      {"my-thumbprint", "org", true, {"-detached", "-add", "-in", "W/auth.bin", "-out", "W/auth.sig", "-my", org}},
      {"name",
       "org",
       true,
       {"-detached", "-add", "-in", "W/auth.bin", "-out", "W/auth.sig", "-my", "ООО \"Ромашка\", склад"}},
      {"name", "org", false, {"-add", "-in", "W/auth.bin", "-out", "W/auth.sig", "-my", "ООО \"Ромашка\", склад"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.usage) + (c.document ? " document" : " auth"));
    ::setenv("VN_CP_USAGE", c.usage, 1);
    // The usage answer is kept for the whole process. Without this call the second and later rows
    // would be signed with the options learned in the first.
    forget_signing_tool_usage();
    if (c.document) {
      expect_detached(sign_document(b64(kDocument), "LK_RECEIPT", org, config_), kDocument);
    } else {
      expect_attached(sign_auth_data(kAuth, org, config_), kAuth);
    }
    std::vector<std::string> expected{(opt_ / "csptest").string(), "-sfsign", "-sign"};
    expected.insert(expected.end(), c.tail.begin(), c.tail.end());
    EXPECT_EQ(last_run(), expected);
  }
}

TEST_F(Signing, CsptestUsageIsProbedOncePerProcess) {
  install_default({"csptest", "certmgr"});
  const std::string tp = thumbprint("org");
  expect_attached(sign_auth_data(kAuth, tp, config_), kAuth);
  // A csptest that changed since is not asked again: the first answer stands.
  ::setenv("VN_CP_USAGE", "bare", 1);
  // The changed csptest no longer knows -detached. That the option was passed all the same shows
  // that the remembered usage decided the command line, not a fresh probe.
  EXPECT_EQ(sign_document(b64(kDocument), "LK_RECEIPT", tp, config_).error(),
            "Подпись не создана. Unknown or malformed command line: -detached");
  int probes = 0;
  // A probe is logged as exactly two fields, the tool's path and -sfsign, while a signing run has
  // more. The comparison yields 0 or 1, so the sum is the number of probes.
  for (const auto& r : runs()) probes += r.size() == 2 && r[1] == "-sfsign";
  EXPECT_EQ(probes, 1);
}

TEST_F(Signing, CsptestWithoutUsageText) {
  // The probe hangs and is killed: every option counts as offered and the
  // certificate is named by its common name.
  install_default({"csptest", "certmgr"});
  ::setenv("VN_CP_HELP", "hang", 1);
  // Long enough for the signing run after the killed probe on a busy machine.
  config_.time_limit = std::chrono::seconds(10);
  const std::string tp = thumbprint("org");
  expect_detached(sign_document(b64(kDocument), "LK_RECEIPT", tp, config_), kDocument);
  EXPECT_EQ(last_run(),
            (std::vector<std::string>{(opt_ / "csptest").string(), "-sfsign", "-sign", "-detached", "-add", "-in",
                                      "W/auth.bin", "-out", "W/auth.sig", "-my", "ООО \"Ромашка\", склад"}));
}

// When csptest takes only a name, the thumbprint must first be looked up in the store. Forty "a"
// characters are a well-formed thumbprint that no listed certificate has, and the "dash"
// certificate has a name that would read as an option.
TEST_F(Signing, CsptestRefusalsBeforeSigning) {
  install_default({"csptest", "certmgr"});
  ::setenv("VN_CP_USAGE", "name", 1);
  EXPECT_EQ(sign_auth_data(kAuth, std::string(40, 'a'), config_).error(),
            "Сертификат с таким отпечатком не найден в хранилище");
  EXPECT_EQ(sign_auth_data(kAuth, thumbprint("dash"), config_).error(),
            "Имя сертификата «-my» начинается с «-», и csptest принял бы его за параметр. Установите cryptcp или "
            "выберите другой сертификат");
  for (const auto& r : runs()) EXPECT_NE(r.at(1), "-sign") << "a signing run was started";

  ::setenv("VN_CP_LISTING", "error", 1);
  // A listing that fails gets the same answer as a listing without the certificate, even though
  // "org" is in the store.
  EXPECT_EQ(sign_auth_data(kAuth, thumbprint("org"), config_).error(),
            "Сертификат с таким отпечатком не найден в хранилище");
}

TEST_F(Signing, SignerMustBeTheChosenCertificate) {
  // "person" and "twin" share a name and the store lists "twin" first, so
  // csptest given the name signs with "twin".
  install_default({"csptest", "certmgr"});
  ::setenv("VN_CP_USAGE", "name", 1);
  EXPECT_EQ(sign_auth_data(kAuth, thumbprint("person"), config_).error(), kWrongSigner);
  expect_attached(sign_auth_data(kAuth, thumbprint("twin"), config_), kAuth);

  // Adding cryptcp next to csptest is enough to switch tools, so the case below tests the signer
  // check on cryptcp's signatures too.
  install_default({"cryptcp"});
  ::setenv("VN_CP_SIGN", "other", 1);
  EXPECT_EQ(sign_document(b64(kDocument), "LK_RECEIPT", thumbprint("org"), config_).error(), kWrongSigner);
  ::setenv("VN_CP_SIGN", "ber", 1);  // not DER: no shape check, but the signer is still checked
  EXPECT_EQ(sign_auth_data(kAuth, thumbprint("person"), config_).ok(), true);
}

// With cryptcp the reason is drawn from what the tool printed, and each expected error is the
// fixed opening plus that reason.
TEST_F(Signing, FailureReasons) {
  install_default({"cryptcp"});
  const std::string tp = thumbprint("person");
  EXPECT_EQ(sign_auth_data(kAuth, std::string(40, 'b'), config_).error(),
            "Подпись не создана. Сертификат с таким отпечатком не найден или у него нет закрытого ключа.");

  struct Case {
    std::string message, stream, reason;
  };
  // Keywords are recognised in either language, in any of the letter cases used here and on either
  // output stream. Text without a keyword falls back to its first non-blank line, trimmed, so "\n
  // \n  First Line  \nsecond" gives "First Line". No text at all gives a fixed sentence.
  const std::vector<Case> cases{
      {"Error 0x8009200B", "out", "Сертификат с таким отпечатком не найден или у него нет закрытого ключа."},
      {"Ключ НЕ НАЙДЕН", "err", "Сертификат с таким отпечатком не найден или у него нет закрытого ключа."},
      {"Wrong Password", "err", "Контейнер закрыт паролем — снимите пароль или задайте его в настройках."},
      {"Неверный ПАРОЛЬ", "out", "Контейнер закрыт паролем — снимите пароль или задайте его в настройках."},
      {"Enter PIN", "out", "Контейнер закрыт паролем — снимите пароль или задайте его в настройках."},
      {"Certificate chain is not trusted", "err",
       "Не проверяется цепочка сертификатов: нет корневого сертификата или нет доступа к списку отозванных."},
      {"Цепочка не построена", "out",
       "Не проверяется цепочка сертификатов: нет корневого сертификата или нет доступа к списку отозванных."},
      {"\n   \n  First Line  \nsecond", "err", "First Line"},
      {"", "err", "cryptcp не сообщил причину"},
  };
  ::setenv("VN_CP_SIGN", "none", 1);
  for (const auto& c : cases) {
    ::setenv("VN_CP_MESSAGE", c.message.c_str(), 1);
    ::setenv("VN_CP_MESSAGE_STREAM", c.stream.c_str(), 1);
    EXPECT_EQ(sign_auth_data(kAuth, tp, config_).error(), "Подпись не создана. " + c.reason) << c.message;
  }
  ::setenv("VN_CP_ENCODING", "cp866", 1);
  ::setenv("VN_CP_MESSAGE", "Введите пароль", 1);
  // The message now arrives as CP866 bytes, so it must be decoded before "пароль" can be found in
  // it. The stream is still "err", left over from the last row.
  EXPECT_EQ(sign_auth_data(kAuth, tp, config_).error(),
            "Подпись не создана. Контейнер закрыт паролем — снимите пароль или задайте его в настройках.");
}

// The fixture's TearDown adds a second check here: the work folder must be gone even though the
// tool was killed while using it.
TEST_F(Signing, HangingToolIsKilled) {
  install_default({"cryptcp"});
  ::setenv("VN_CP_SIGN", "hang", 1);
  config_.time_limit = std::chrono::seconds(1);
  EXPECT_EQ(sign_auth_data(kAuth, thumbprint("person"), config_).error(),
            "КриптоПро не ответил за 1 секунд. Обычно это пароль на контейнере или недоступный носитель с ключом.");
}

// The value after "rename:" is the file name under which the signature is left. Other extensions
// on "auth" are found, in capitals too. A bare "signature" is not, and the error then quotes the
// line the tool printed, although that line reports code zero.
TEST_F(Signing, SignatureUnderAnotherName) {
  install_default({"cryptcp"});
  const std::string tp = thumbprint("org");
  for (const char* name : {"rename:auth.p7s", "rename:AUTH.SGN"}) {
    ::setenv("VN_CP_SIGN", name, 1);
    expect_attached(sign_auth_data(kAuth, tp, config_), kAuth);
  }
  ::setenv("VN_CP_SIGN", "rename:signature", 1);
  EXPECT_EQ(sign_auth_data(kAuth, tp, config_).error(), "Подпись не создана. [ErrorCode: 0x00000000]");
}

// "flip" swaps the two modes, so each call gets a signature of the wrong kind. Each mode has its
// own message because the service needs the data inside in one case and outside in the other.
TEST_F(Signing, ShapeRefusals) {
  install_default({"cryptcp", "csptest", "certmgr"});
  const std::string tp = thumbprint("org");
  ::setenv("VN_CP_SIGN", "flip", 1);
  EXPECT_EQ(sign_auth_data(kAuth, tp, config_).error(),
            "Подпись авторизации получилась без данных внутри, а Честный Знак ждёт их в подписи. Обновите приложение; "
            "если не помогло, пришлите в поддержку справку по КриптоПро из настроек.");
  EXPECT_EQ(sign_document(b64(kDocument), "LK_RECEIPT", tp, config_).error(),
            "Подпись получилась присоединённой (документ внутри подписи), а Честный Знак ждёт документ и подпись "
            "отдельно. Обновите приложение; если не помогло, пришлите в поддержку справку по КриптоПро из настроек.");
  ::setenv("VN_CP_SIGN", "nocerts", 1);
  EXPECT_EQ(sign_auth_data(kAuth, tp, config_).error(), kNoCertificate);
  EXPECT_EQ(sign_document(b64(kDocument), "LK_RECEIPT", tp, config_).error(), kNoCertificate);

  // csptest whose usage has no -add: its signatures lack the certificate.
  fs::remove(opt_ / "cryptcp");
  ::unsetenv("VN_CP_SIGN");
  ::setenv("VN_CP_USAGE", "bare", 1);
  // With cryptcp gone the call falls to csptest, and VN_CP_SIGN is cleared so that the missing
  // certificate can come only from the missing -add option.
  EXPECT_EQ(sign_auth_data(kAuth, tp, config_).error(), kNoCertificate);
}

TEST_F(Signing, SignaturesOutsideTheCheckedShapeAreAnsweredUnchanged) {
  install_default({"cryptcp"});
  const std::string tp = thumbprint("person");
  ::setenv("VN_CP_SIGN", "ber", 1);
  auto sig = sign_document(b64(kDocument), "LP_RETURN", tp, config_);
  expect_detached(sig, kDocument);
  const auto bytes = *base64_decode_lenient(*sig);
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes[1], 0x80) << "expected indefinite-length encoding";
  expect_attached(sign_auth_data(kAuth, tp, config_), kAuth);

  ::setenv("VN_CP_SIGN", "garbage", 1);
  // Bytes that cannot be parsed as a signature are no error at this level: the caller gets them
  // back in base64 just as the tool wrote them.
  EXPECT_EQ(sign_auth_data(kAuth, tp, config_).value(), b64("this is not a signature"));
}

TEST_F(Signing, SignatureFilesThatHoldNoSignature) {
  install_default({"cryptcp"});
  const std::string tp = thumbprint("org");
  ::setenv("VN_CP_SIGN", "empty", 1);
  // An empty file under the right name is reported as such, by name, whereas a FIFO below is
  // treated as if no signature had been written.
  EXPECT_EQ(sign_auth_data(kAuth, tp, config_).error(), "Не удалось прочитать подпись: файл auth.bin.sig пустой");
  // A FIFO under the signature's name is not waited on: it is no file.
  ::setenv("VN_CP_SIGN", "fifo", 1);
  EXPECT_EQ(sign_auth_data(kAuth, tp, config_).error(), "Подпись не создана. [ErrorCode: 0x00000000]");

  const std::string advice =
      " Обновите приложение; если не помогло, пришлите в поддержку справку по КриптоПро из настроек.";
  ::setenv("VN_CP_SIGN", "data", 1);
  // The file is well-formed CMS, but its outer type is plain data, and the message quotes both the
  // type found and the type needed.
  EXPECT_EQ(sign_auth_data(kAuth, tp, config_).error(),
            "КриптоПро вернул не подпись: в файле CMS типа 1.2.840.113549.1.7.1, а не подписанные данные "
            "(1.2.840.113549.1.7.2)." +
                advice);
  ::setenv("VN_CP_SIGN", "nosigner", 1);
  EXPECT_EQ(sign_document(b64(kDocument), "LK_RECEIPT", tp, config_).error(),
            "В подписи нет ни одного подписанта — Честный Знак такую не примет." + advice);
}

// The current folder belongs to the whole process, so it is changed only around the call that
// names the relative folder. Signing comes after the change back, and succeeds only if the
// absolute path was stored.
TEST_F(Signing, RelativeFolderIsSettledWhenNamed) {
  install("cryptcp", root_ / "cprocsp" / "bin");
  const fs::path before = fs::current_path();
  fs::current_path(root_);
  const auto status = set_crypto_dir("cprocsp", config_);
  fs::current_path(before);
  EXPECT_EQ(status.searched.at(0), (root_ / "cprocsp").string());
  EXPECT_EQ(status.cryptcp_path, (root_ / "cprocsp" / "bin" / "cryptcp").string());
  // Signing runs in a work folder of its own and still finds the tool.
  expect_attached(sign_auth_data(kAuth, thumbprint("person"), config_), kAuth);
  // The chosen folder is process-wide state; clearing it returns later lookups to the default
  // folders.
  set_crypto_dir(std::nullopt, config_);
}

TEST_F(Signing, StandinsRefuseToSignOutsideTheWorkFolder) {
  const auto cryptcp = install("cryptcp", opt_);
  const auto csptest = install("csptest", opt_);
  const fs::path data = root_ / "work" / "auth.bin";
  write_file(data, kAuth);
  const std::string tp = thumbprint("person");
  for (const auto& cmd :
       {ToolCommand{
            cryptcp, {"-sign", "-attached", "-cert", "-der", "-strict", "-thumbprint", tp, data.string()}, root_},
        ToolCommand{csptest,
                    {"-sfsign", "-sign", "-in", data.string(), "-out", (data.parent_path() / "auth.sig").string(),
                     "-thumbprint", tp},
                    root_}}) {
    // A refusal by the tool is still a completed run, so ok() holds and the refusal has to be read
    // from the exit code and the error text.
    auto run = run_to_end(cmd);
    ASSERT_TRUE(run.ok()) << run.error();
    EXPECT_EQ(run->exit_code, 2) << cmd.program;
    EXPECT_NE(run->err.find("Not run in the work folder"), std::string::npos) << run->err;
  }
  EXPECT_FALSE(fs::exists(data.parent_path() / "auth.bin.sig"));
  EXPECT_FALSE(fs::exists(data.parent_path() / "auth.sig"));
}

// The caller owns the folder it gets. The test removes it by hand, since TearDown would otherwise
// report it as left behind.
TEST_F(Signing, WorkFolderIsPrivateAndNamedForTheProcess) {
  auto dir = create_sign_workdir(config_);
  ASSERT_TRUE(dir.ok()) << dir.error();
  const std::string prefix = "varnoket-sign-" + std::to_string(::getpid()) + "-";
  EXPECT_TRUE(dir->filename().string().starts_with(prefix)) << *dir;
  struct stat st {};
  ASSERT_EQ(::stat(dir->c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  fs::remove(*dir);

  // The broken path goes into a copy, because TearDown still lists the temp folder named in
  // config_.
  auto missing = config_;
  missing.temp_dir = root_ / "missing";
  EXPECT_TRUE(create_sign_workdir(missing).error().starts_with("Не удалось создать временную папку: "));
}

}  // namespace
}  // namespace varnoket::crypto::testing
