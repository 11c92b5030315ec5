// Signatures per second through the signing path with the stand-in CryptoPro
// tools, beside the same tool runs started by a bare fork and exec and waited
// for with a blocking wait: what lies between the two is what the runner and
// the checks around the tools cost. With cryptcp a signature is one tool run;
// with csptest it is two (the store listing, then the signing; the first
// signature also asks csptest for its usage).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "crypto/config.hpp"
#include "crypto/signing.hpp"

namespace {
namespace fs = std::filesystem;
using varnoket::crypto::CryptoConfig;

const fs::path kStandins = fs::path(VARNOKET_SOURCE_DIR) / "testing" / "cryptopro";
// A marking-system authorisation string, as the service hands it out.
const std::string kAuthData = "Zq3xK8vL2mN7pR4tW9yB1cF6hJ0sD5gA";

// Runs the program with the null device for all three streams and waits for
// it; answers its wait status.
int run_bare(const std::vector<std::string>& argv, const fs::path& cwd) {
  std::vector<char*> c_argv;
  for (const auto& a : argv) c_argv.push_back(const_cast<char*>(a.c_str()));
  c_argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    for (int fd = 0; fd < 3; ++fd) ::dup2(null, fd);
    if (::chdir(cwd.c_str()) != 0) ::_exit(126);
    ::execv(c_argv[0], c_argv.data());
    ::_exit(127);
  }
  int status = -1;
  while (pid > 0 && ::waitpid(pid, &status, 0) < 0) {
  }
  return status;
}

std::string read_text(const fs::path& path) {
  std::ifstream in(path);
  std::string text;
  std::getline(in, text);
  return text;
}

// A private tree: a certificate store made once per run, one folder with
// cryptcp (so it signs) and one with only csptest and certmgr.
struct Tree {
  fs::path root;
  fs::path cryptcp_dir;
  fs::path csptest_dir;
  fs::path work;  // the bare runs' work folder, holding the data
  std::string thumbprint;

  Tree() {
    std::string tmpl = (fs::temp_directory_path() / "varnoket-signing-bench-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
    root = tmpl;
    const fs::path pki = root / "pki";
    if (run_bare({(kStandins / "make-pki").string(), pki.string()}, root) != 0) std::abort();
    ::setenv("VN_CP_HOME", kStandins.c_str(), 1);
    ::setenv("VN_CP_PKI", pki.c_str(), 1);
    thumbprint = read_text(pki / "certs" / "org.thumbprint");
    cryptcp_dir = root / "cryptcp";
    csptest_dir = root / "csptest";
    install(cryptcp_dir, {"cryptcp", "certmgr"});
    install(csptest_dir, {"csptest", "certmgr"});
    fs::create_directories(root / "tmp");
    work = root / "work";
    fs::create_directories(work);
    std::ofstream(work / "auth.bin") << kAuthData;
  }
  Tree(const Tree&) = delete;
  Tree& operator=(const Tree&) = delete;
  ~Tree() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }

  static void install(const fs::path& dir, std::initializer_list<const char*> tools) {
    fs::create_directories(dir);
    for (const char* tool : tools) fs::copy_file(kStandins / tool, dir / tool);
  }

  CryptoConfig config(const fs::path& tools) const {
    CryptoConfig c;
    c.default_dirs = {tools};
    c.temp_dir = root / "tmp";
    return c;
  }
};

const Tree& tree() {
  static const Tree t;
  return t;
}

using Clock = std::chrono::steady_clock;
using Commands = std::vector<std::vector<std::string>>;

// Each signature through the signing path, then the same tool runs bare, in
// turn: both halves of a pair meet the same load on a shared machine. The
// benchmark's time is the signing path's.
void sign_beside_bare(benchmark::State& state, const fs::path& tools, const Commands& bare) {
  const CryptoConfig config = tree().config(tools);
  double signing = 0;
  double bare_runs = 0;
  for (auto _ : state) {
    const auto started = Clock::now();
    auto signature = varnoket::crypto::sign_auth_data(kAuthData, tree().thumbprint, config);
    const auto signed_at = Clock::now();
    if (!signature) state.SkipWithError(signature.error().c_str());
    for (const auto& command : bare) {
      if (run_bare(command, tree().work) != 0) state.SkipWithError(("bare " + command[0] + " failed").c_str());
    }
    const std::chrono::duration<double> sign_time = signed_at - started;
    const std::chrono::duration<double> bare_time = Clock::now() - signed_at;
    state.SetIterationTime(sign_time.count());
    signing += sign_time.count();
    bare_runs += bare_time.count();
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["signatures/s"] = n / signing;
  state.counters["bare_fork_exec/s"] = n / bare_runs;
  state.counters["ms_over_bare"] = 1000 * (signing - bare_runs) / n;
}

// The command lines the signing path gives the tools for one signature.
void signing_with_cryptcp(benchmark::State& state) {
  const Tree& t = tree();
  sign_beside_bare(state, t.cryptcp_dir,
                   {{(t.cryptcp_dir / "cryptcp").string(), "-sign", "-attached", "-cert", "-der", "-strict",
                     "-thumbprint", t.thumbprint, (t.work / "auth.bin").string()}});
}

void signing_with_csptest(benchmark::State& state) {
  const Tree& t = tree();
  sign_beside_bare(
      state, t.csptest_dir,
      {{(t.csptest_dir / "certmgr").string(), "-list"},
       {(t.csptest_dir / "csptest").string(), "-sfsign", "-sign", "-add", "-in", (t.work / "auth.bin").string(), "-out",
        (t.work / "auth.sig").string(), "-thumbprint", t.thumbprint}});
}

// Twenty-five signatures a run, as a worker's batch.
BENCHMARK(signing_with_cryptcp)->Iterations(25)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(signing_with_csptest)->Iterations(25)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
