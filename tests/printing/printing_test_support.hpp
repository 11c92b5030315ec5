#pragma once
// Helpers shared by the printing tests: small PDFs written by hand, private
// temporary folders, and a runner that talks to the tests' own cupsd.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "printing/process_runner.hpp"

namespace varnoket::printing::testing {

// A PDF whose object n is objects[n - 1]; object 1 is the catalog.
inline std::string make_pdf(const std::vector<std::string>& objects) {
  std::string out = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::size_t xref = out.size();
  out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (auto off : offsets) {
    std::string num = std::to_string(off);
    out += std::string(10 - num.size(), '0') + num + " 00000 n \n";
  }
  out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return out;
}

inline std::string stream_object(const std::string& content) {
  return "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream";
}

// One page; `pages_extra` goes into the page tree node, `page_extra` into the page.
inline std::string one_page_pdf(const std::string& page_extra, const std::string& pages_extra = "",
                                const std::string& content = "0 0 20 20 re f") {
  return make_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 " + pages_extra + " >>",
                   "<< /Type /Page /Parent 2 0 R /Contents 4 0 R " + page_extra + " >>", stream_object(content)});
}

class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() /
            ("varnoket-printing-test-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
    std::filesystem::create_directories(path_);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline void write_file(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

inline std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The folder of the cupsd that the test fixture starts (see testing/cups);
// the sanitized copy of the suite has a cupsd of its own, named by
// VARNOKET_CUPS_STATE.
inline std::filesystem::path cups_state_dir() {
  const char* own = std::getenv("VARNOKET_CUPS_STATE");
  return own && *own ? std::filesystem::path(own) : std::filesystem::path(VARNOKET_BINARY_DIR) / "printing-cups";
}

inline bool cups_running() { return std::filesystem::exists(cups_state_dir() / "cups.sock"); }

// The real runner, pointed at the tests' cupsd, its configuration and its
// own lpoptions file.
inline ProcessRunner cups_runner() {
  return [](const std::vector<std::string>& argv, const EnvOverrides& env) {
    EnvOverrides all = env;
    all.emplace_back("CUPS_SERVER", (cups_state_dir() / "cups.sock").string());
    all.emplace_back("HOME", cups_state_dir().string());
    // With a local server the tools read the queue's PPD from the server's
    // configuration folder rather than asking for it.
    all.emplace_back("CUPS_SERVERROOT", (cups_state_dir() / "etc").string());
    return run_process(argv, all);
  };
}

}  // namespace varnoket::printing::testing
