/*
 * Signs an authorisation string or a document with a CryptoPro tool and returns the signature as
 * base64. sign_auth_data and sign_document validate their input and pass it to sign_in_workdir,
 * which picks a tool and creates a work folder that is removed on return. sign_with_crypto_tool
 * writes the bytes there, builds the command for cryptcp or csptest, runs it and looks for a
 * signature file. That file, not the tool's exit status, decides whether signing worked, and its
 * bytes must pass check_signature_shape and check_signer before they are returned.
 */
#include "crypto/signing.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <system_error>

#include "common/unique_fd.hpp"
#include "crypto/base64.hpp"
#include "crypto/certificates.hpp"
#include "crypto/distinguished_name.hpp"
#include "crypto/runner.hpp"
#include "crypto/state.hpp"
#include "crypto/text.hpp"

namespace varnoket::crypto {
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxDocumentBytes = 5 * 1024 * 1024;

const char* const kNotAuthString =
    "Отклонено: на подпись принимается только строка авторизации Честного Знака (короткая строка из букв и цифр, как "
    "в ответе /auth/key)";
const char* const kBadThumbprint = "Неверный отпечаток сертификата";
const char* const kNoTool = "КриптоПро не найден: нечем подписывать. Укажите каталог установки в настройках";

// Removes the work folder with everything in it when the signing ends.
class WorkDir {
 public:
  explicit WorkDir(fs::path path) : path_(std::move(path)) {}
  // A second owner would remove the folder while the first still works in it.
  WorkDir(const WorkDir&) = delete;
  WorkDir& operator=(const WorkDir&) = delete;
  ~WorkDir() {
    // With the error code a failed removal is not thrown out of the destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

bool is_auth_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

bool is_signature_name(const fs::path& name) {
  const std::string s = name.string();
  if (s == "auth.bin") return false;
  const auto dot = s.rfind('.');
  if (dot == std::string::npos) return false;
  // Only the last extension counts: "auth.bin.sig" qualifies, while the captured "cryptcp.out"
  // does not.
  const std::string ext = ascii_lower(s.substr(dot + 1));
  return ext == "sig" || ext == "sgn" || ext == "p7s" || ext == "p7b" || ext == "sign" || ext == "p7m";
}

// Only regular files count as a signature; a folder or FIFO under a
// signature's name is passed over.
std::optional<fs::path> find_signature_file(const fs::path& work_dir, const fs::path& expected) {
  std::error_code ec;
  // symlink_status does not follow links, so a link under the expected name is not accepted. The
  // scan below serves a tool that chose another name.
  if (fs::is_regular_file(fs::symlink_status(expected, ec))) return expected;
  fs::directory_iterator it(work_dir, ec);
  if (ec) return std::nullopt;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    if (is_signature_name(it->path().filename()) && fs::is_regular_file(it->symlink_status(ec))) return it->path();
  }
  return std::nullopt;
}

// Looks for known phrases in the tool's English or Russian output, lower-cased so that letter case
// does not matter. The order of the tests decides when several match: a text with both "cannot
// find" and "password" is reported as a missing certificate.
std::string failure_reason(const ToolOutput& output) {
  const std::string all = output.out + "\n" + output.err;
  const std::string lower = unicode_lower(all);
  const auto has = [&](std::string_view w) { return lower.find(w) != std::string::npos; };
  if (has("0x8009200b") || has("cannot find") || has("не найден")) {
    return "Сертификат с таким отпечатком не найден или у него нет закрытого ключа.";
  }
  if (has("password") || has("пароль") || has("pin")) {
    return "Контейнер закрыт паролем — снимите пароль или задайте его в настройках.";
  }
  if (has("chain") || has("цепочк")) {
    return "Не проверяется цепочка сертификатов: нет корневого сертификата или нет доступа к списку отозванных.";
  }
  // With no known phrase the first non-blank line is shown, taken from standard output before the
  // error stream.
  for (const auto& line : split_lines(all)) {
    std::string t = trim(line);
    if (!t.empty()) return t;
  }
  return "cryptcp не сообщил причину";
}

Result<void> write_data(const fs::path& path, std::span<const std::uint8_t> bytes) {
  const std::string prefix = "Не удалось записать данные для подписи: ";
  // O_EXCL makes an existing file an error, so each signing needs a fresh work folder.
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd) return fail(prefix + std::strerror(errno));
  std::size_t done = 0;
  // write may take fewer bytes than offered, so `done` marks where to go on; a call interrupted by
  // a signal is repeated.
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(prefix + std::strerror(errno));
    done += static_cast<std::size_t>(n);
  }
  return {};
}

// The file is opened without waiting and read only when it is still a
// regular file; an empty one is no signature.
Result<std::vector<std::uint8_t>> read_signature(const fs::path& path) {
  const std::string prefix = "Не удалось прочитать подпись: ";
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd) return fail(prefix + std::strerror(errno));
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return fail(prefix + std::strerror(errno));
  // find_signature_file looked at the path, this looks at the opened file, so a path that has
  // since become a FIFO or a folder is refused.
  if (!S_ISREG(st.st_mode)) return fail(prefix + path.filename().string() + " — не обычный файл");
  auto bytes = read_all(fd.get());
  if (!bytes) return fail(prefix + std::strerror(errno));
  if (bytes->empty()) return fail(prefix + "файл " + path.filename().string() + " пустой");
  return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
}

// The name csptest knows the certificate by: its CN, else the whole subject.
std::string certificate_name(const Certificate& cert) {
  for (const auto& [key, value] : split_distinguished_name(cert.subject)) {
    if (ascii_lower(key) == "cn") {
      std::string name = trim(value);
      if (!name.empty()) return name;
      // Only the first CN is considered; when it is blank the whole subject is used, not a later
      // CN.
      break;
    }
  }
  return cert.subject;
}

// Builds the csptest call from what its usage text offers. The certificate has to be found in the
// store first, because its name is the last resort for selecting it.
Result<ToolCommand> csptest_command(const fs::path& csptest, const fs::path& work_dir, const std::string& thumbprint,
                                    SignatureKind kind, const CryptoConfig& config) {
  auto list = list_certificates(config);
  const std::string wanted = ascii_lower(thumbprint);
  // Points into `list`, which therefore has to stay unchanged until the name has been taken.
  const Certificate* cert = nullptr;
  if (list) {
    for (const auto& c : *list) {
      if (ascii_lower(c.thumbprint) == wanted) {
        cert = &c;
        break;
      }
    }
  }
  if (cert == nullptr) return fail("Сертификат с таким отпечатком не найден в хранилище");
  const std::string name = certificate_name(*cert);

  const std::string usage = signing_tool_usage([&] { return csptest_usage_probe(csptest, config); });
  // Without any usage text an option is assumed to exist, so a failed probe still adds -add, and
  // -detached for a document. The thumbprint tests below do not use this helper: without usage
  // text they fall through to the name.
  const auto offers = [&](std::string_view option) { return usage.empty() || usage.find(option) != std::string::npos; };

  ToolCommand cmd{csptest, {"-sfsign", "-sign"}, work_dir};
  if (kind == SignatureKind::Document && offers("-detached")) cmd.args.emplace_back("-detached");
  if (offers("-add")) cmd.args.emplace_back("-add");
  cmd.args.insert(cmd.args.end(), {"-in", (work_dir / "auth.bin").string(), "-out", (work_dir / "auth.sig").string()});
  // The most exact selection comes first: the thumbprint under its own option, then the thumbprint
  // through -my when the usage only mentions the word, and at last the certificate's name.
  if (usage.find("-thumbprint") != std::string::npos) {
    cmd.args.insert(cmd.args.end(), {"-thumbprint", thumbprint});
  } else if (usage.find("thumbprint") != std::string::npos) {
    cmd.args.insert(cmd.args.end(), {"-my", thumbprint});
  } else {
    // The name comes from the certificate store; one that starts with "-"
    // would be read by csptest as an option of its own.
    if (name.starts_with("-")) {
      return fail("Имя сертификата «" + name +
                  "» начинается с «-», и csptest принял бы его за параметр. Установите cryptcp или выберите другой "
                  "сертификат");
    }
    cmd.args.insert(cmd.args.end(), {"-my", name});
  }
  return cmd;
}

Result<std::string> sign_in_workdir(std::span<const std::uint8_t> bytes, const std::string& thumbprint,
                                    SignatureKind kind, const CryptoConfig& config) {
  const auto tool = find_signing_tool(config);
  // Checked before the folder is created, so there is nothing to clean up on this path.
  if (tool.kind == SigningTool::Kind::None) return fail(kNoTool);
  auto dir = create_sign_workdir(config);
  if (!dir) return Failure{dir.error()};
  // Lives until the signing call has returned, so the data and the signature are deleted after
  // success and failure alike.
  const WorkDir work(*dir);
  return sign_with_crypto_tool(tool, work.path(), bytes, thumbprint, kind, config);
}

}  // namespace

// The thumbprint becomes a tool argument, and 40 hexadecimal digits cannot be taken for an option.
// sign_with_crypto_tool does not repeat this test, so its callers have to make it.
bool is_valid_thumbprint(std::string_view text) {
  return text.size() == 40 && std::all_of(text.begin(), text.end(), is_hex_digit);
}

Result<fs::path> create_sign_workdir(const CryptoConfig& config) {
  std::string dir = (config.temp_dir / ("varnoket-sign-" + std::to_string(::getpid()) + "-XXXXXX")).string();
  // mkdtemp replaces the six X characters in the string itself, which is why `dir` is writable and
  // is returned afterwards. The new folder is open to its owner only.
  if (::mkdtemp(dir.data()) == nullptr)
    return fail(std::string("Не удалось создать временную папку: ") + std::strerror(errno));
  return fs::path(dir);
}

// Runs -sfsign without further arguments to obtain the usage text. Both streams are joined so that
// it does not matter which one carries it; an empty string means that the run failed.
std::string csptest_usage_probe(const fs::path& csptest, const CryptoConfig& config) {
  auto run =
      run_crypto_tool_privately(ToolCommand{csptest, {"-sfsign"}, std::nullopt}, config.temp_dir, config.time_limit);
  return run ? run->out + "\n" + run->err : "";
}

Result<std::string> sign_with_crypto_tool(const SigningTool& tool, const fs::path& work_dir,
                                          std::span<const std::uint8_t> bytes, const std::string& thumbprint,
                                          SignatureKind kind, const CryptoConfig& config) {
  const fs::path data_path = work_dir / "auth.bin";
  if (auto written = write_data(data_path, bytes); !written) return Failure{written.error()};

  ToolCommand cmd;
  fs::path expected;
  if (tool.kind == SigningTool::Kind::Cryptcp) {
    // The kind sets -attached or -detached to agree with what check_signature_shape demands of the
    // result.
    cmd = ToolCommand{tool.path,
                      {"-sign", kind == SignatureKind::Auth ? "-attached" : "-detached", "-cert", "-der", "-strict",
                       "-thumbprint", thumbprint, data_path.string()},
                      work_dir};
    // No output path is passed to cryptcp, so the signature is expected beside the input, under
    // the input's name with ".sig" added.
    expected = work_dir / "auth.bin.sig";
  } else {
    auto built = csptest_command(tool.path, work_dir, thumbprint, kind, config);
    if (!built) return Failure{built.error()};
    cmd = std::move(built).value();
    expected = work_dir / "auth.sig";
  }

  auto output = run_crypto_tool(cmd, work_dir, config.time_limit);
  // This covers a tool that could not be run or passed the time limit. One that ran and refused is
  // noticed below by the absent signature, and its output is then searched for the reason.
  if (!output) return Failure{output.error()};
  const auto file = find_signature_file(work_dir, expected);
  if (!file) return fail("Подпись не создана. " + failure_reason(*output));
  auto signature = read_signature(*file);
  if (!signature) return Failure{signature.error()};
  // check_signer would also refuse a signature without certificates, but as a wrong signer;
  // checking the shape first gives the message that names the real cause.
  if (auto shape = check_signature_shape(*signature, kind); !shape) return Failure{shape.error()};
  if (auto signer = check_signer(*signature, thumbprint); !signer) return Failure{signer.error()};
  return base64_encode(*signature);
}

Result<std::string> sign_auth_data(const std::string& data, const std::string& thumbprint, const CryptoConfig& config) {
  // Both ends are included: 16 and 256 characters pass, 15 and 257 do not. Together with the
  // character test this keeps other content from being signed as an authorisation string.
  if (data.size() < 16 || data.size() > 256) return fail(kNotAuthString);
  if (!std::all_of(data.begin(), data.end(), is_auth_char)) return fail(kNotAuthString);
  if (!is_valid_thumbprint(thumbprint)) return fail(kBadThumbprint);
  // The bytes are viewed in place, which works because `data` outlives the call.
  const auto* p = reinterpret_cast<const std::uint8_t*>(data.data());
  return sign_in_workdir({p, data.size()}, thumbprint, SignatureKind::Auth, config);
}

Result<std::string> sign_document(const std::string& document_base64, const std::string& document_type,
                                  const std::string& thumbprint, const CryptoConfig& config) {
  // The type is only a gate here; it is not passed on to the signing.
  if (document_type != "LK_RECEIPT" && document_type != "LP_RETURN") {
    return fail("Отклонено: документ типа «" + document_type + "» приложение не подписывает");
  }
  if (!is_valid_thumbprint(thumbprint)) return fail(kBadThumbprint);
  const auto document = base64_decode_lenient(document_base64);
  if (!document) return fail("Документ пришёл не в base64");
  if (document->empty()) return fail("Пустой документ — подписывать нечего");
  // The limit applies to the decoded bytes: 5 * 1024 * 1024 = 5242880 still pass, one more is
  // refused.
  if (document->size() > kMaxDocumentBytes) return fail("Документ больше 5 МБ — это не документ вывода из оборота");
  return sign_in_workdir(*document, thumbprint, SignatureKind::Document, config);
}

}  // namespace varnoket::crypto
