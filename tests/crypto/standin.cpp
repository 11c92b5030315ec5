#include "standin.hpp"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <stdlib.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

#include "crypto/base64.hpp"
#include "crypto/runner.hpp"
#include "crypto/state.hpp"

namespace varnoket::crypto::testing {
namespace fs = std::filesystem;

namespace {

const fs::path kStandins = fs::path(VARNOKET_SOURCE_DIR) / "testing" / "cryptopro";
// Lies in the build tree, outside root_, so TearDown leaves it for the tests that follow.
const fs::path kSharedPki = fs::path(VARNOKET_BINARY_DIR) / "crypto-pki";

// The free function is part of the type, so it must return void: BIO_free_all fits, while
// BIO_free, which returns int, would not compile.
template <class T, void (*F)(T*)>
struct Deleter {
  void operator()(T* p) const { F(p); }
};
using BioPtr = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;
using X509Ptr = std::unique_ptr<X509, Deleter<X509, X509_free>>;

// Gives null when the file cannot be opened or holds no PEM certificate.
X509Ptr load_cert(const fs::path& pem) {
  BioPtr bio(BIO_new_file(pem.c_str(), "r"));
  return X509Ptr(bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr);
}

}  // namespace

// A missing file reads as an empty string; runs() relies on this before any tool has written the
// log.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Creates missing parent folders and replaces old content. The temporary stream closes at the end
// of the statement, so the bytes can be read at once.
void write_file(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

void StandinTest::SetUp() {
  // mkdtemp overwrites the six X characters in place, so it needs a writable string, which then
  // holds the folder's real name.
  std::string tmpl = (fs::temp_directory_path() / "varnoket-crypto-test-XXXXXX").string();
  ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
  root_ = tmpl;
  pki_ = kSharedPki;
  log_ = root_ / "tool-runs.log";
  opt_ = root_ / "opt" / "cprocsp" / "bin";
  config_.default_dirs = {opt_, opt_ / "amd64", opt_ / "arm64", opt_ / "ia32"};
  config_.temp_dir = root_ / "tmp";
  // Generous: the machine may be busy, and no test here waits for it to pass.
  config_.time_limit = std::chrono::seconds(60);
  fs::create_directories(config_.temp_dir);

  // Clears what an earlier test in this process, or the calling shell, may have set.
  for (const char* var : {"VN_CP_LANG", "VN_CP_ENCODING", "VN_CP_LISTING", "VN_CP_NOKEY", "VN_CP_HELP", "VN_CP_USAGE",
                          "VN_CP_SIGN", "VN_CP_MESSAGE", "VN_CP_MESSAGE_STREAM"}) {
    ::unsetenv(var);
  }
  ::setenv("VN_CP_HOME", kStandins.c_str(), 1);
  ::setenv("VN_CP_PKI", pki_.c_str(), 1);
  ::setenv("VN_CP_LOG", log_.c_str(), 1);
  set_crypto_dir_override(std::nullopt);
  forget_signing_tool_usage();

  // The store is made once per test run (a CTest fixture) and only read by
  // the tests; a test binary run by hand makes it when it is missing.
  if (!fs::exists(pki_ / "store")) {
    // Built in the test's own folder and then renamed, so other tests see either no store or a
    // complete one. If the rename loses that race, its error is ignored and the last check accepts
    // the other test's store.
    const fs::path fresh = root_ / "fresh-pki";
    auto made = run_to_end(ToolCommand{kStandins / "make-pki", {fresh.string()}, std::nullopt});
    ASSERT_TRUE(made.ok()) << made.error();
    ASSERT_EQ(made->exit_code, 0) << made->err;
    std::error_code ec;
    fs::create_directories(pki_.parent_path(), ec);
    fs::rename(fresh, pki_, ec);  // another test may have been quicker
    ASSERT_TRUE(fs::exists(pki_ / "store"));
  }
}

void StandinTest::TearDown() {
  std::error_code ec;
  fs::remove_all(root_, ec);
}

// The copy keeps the source's permissions, so the script stays executable.
fs::path StandinTest::install(const std::string& tool, const fs::path& dir) const {
  fs::create_directories(dir);
  fs::copy_file(kStandins / tool, dir / tool, fs::copy_options::overwrite_existing);
  return dir / tool;
}

void StandinTest::install_default(std::initializer_list<const char*> tools) const {
  for (const char* t : tools) install(t, opt_);
}

fs::path StandinTest::write_script(const fs::path& dir, const std::string& name, const std::string& body) const {
  write_file(dir / name, "#!/bin/bash\n" + body + "\n");
  fs::permissions(dir / name, fs::perms::owner_all);
  return dir / name;
}

// The SHA-1 digest of the certificate as 40 lower-case hex digits. The id must name a file in the
// certs folder, since a null certificate is not handled.
std::string StandinTest::thumbprint(const std::string& id) const {
  auto cert = load_cert(pki_ / "certs" / (id + ".pem"));
  std::array<unsigned char, EVP_MAX_MD_SIZE> md{};
  unsigned int len = 0;
  X509_digest(cert.get(), EVP_sha1(), md.data(), &len);
  std::string out;
  for (unsigned int i = 0; i < len; ++i) {
    std::array<char, 3> b{};
    // Two digits per byte keep leading zeros, so 10 becomes "0a"; the third place is for the
    // terminator.
    std::snprintf(b.data(), b.size(), "%02x", md[i]);
    out += b.data();
  }
  return out;
}

std::vector<std::vector<std::string>> StandinTest::runs() const {
  std::vector<std::vector<std::string>> out;
  std::istringstream in(read_file(log_));
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (true) {
      const auto tab = line.find('\t', start);
      // For "a\tb" the first pass takes "a" up to the tab and the second takes "b" to the end. An
      // empty line still yields one empty field.
      fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
      if (tab == std::string::npos) break;
      start = tab + 1;
    }
    out.push_back(std::move(fields));
  }
  return out;
}

std::vector<std::string> StandinTest::temp_entries(const std::string& prefix) const {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(config_.temp_dir)) {
    const auto name = e.path().filename().string();
    if (name.starts_with(prefix)) out.push_back(name);
  }
  return out;
}

// Null content means that the signature must carry its own data; otherwise the given bytes are
// passed to openssl as the detached document.
StandinTest::Verified StandinTest::verify(const std::string& signature_base64,
                                          const std::string* detached_content) const {
  auto der = base64_decode_lenient(signature_base64);
  if (!der) return {false, "", "not base64"};
  // GOST signatures need OpenSSL's gost engine, which its command line loads.
  const fs::path sig = root_ / "verify.sig";
  const fs::path out = root_ / "verify.out";
  write_file(sig, std::string(der->begin(), der->end()));
  std::vector<std::string> args{"cms",
                                "-engine",
                                "gost",
                                "-verify",
                                "-binary",
                                "-inform",
                                "DER",
                                "-in",
                                sig.string(),
                                "-CAfile",
                                (pki_ / "ca.pem").string(),
                                "-out",
                                out.string()};
  if (detached_content != nullptr) {
    write_file(root_ / "verify.content", *detached_content);
    args.insert(args.end(), {"-content", (root_ / "verify.content").string()});
  }
  auto run = run_to_end(ToolCommand{"/usr/bin/openssl", args, std::nullopt});
  if (!run) return {false, "", run.error()};
  // Returning here keeps output left by an earlier check from being read as this one's content.
  if (run->exit_code != 0) return {false, "", "verify failed: " + run->err};
  return {true, read_file(out), ""};
}

}  // namespace varnoket::crypto::testing
