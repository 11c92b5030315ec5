#pragma once
// A private tree for one test: a fresh test certificate store, the stand-in
// CryptoPro tools copied wherever the test puts them, a temporary folder and
// a log of every tool run. Signatures are checked with OpenSSL against the
// test CA.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "crypto/config.hpp"

namespace varnoket::crypto::testing {

class StandinTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Copies a stand-in tool ("cryptcp", "csptest", "certmgr") into dir.
  std::filesystem::path install(const std::string& tool, const std::filesystem::path& dir) const;
  // Tools in the first install folder of the test's config.
  void install_default(std::initializer_list<const char*> tools) const;
  // Writes an executable script into dir under that name.
  std::filesystem::path write_script(const std::filesystem::path& dir, const std::string& name,
                                     const std::string& body) const;

  // SHA-1 thumbprint (lower case) of a test certificate: org, person, twin, dash.
  std::string thumbprint(const std::string& id) const;
  // The tool runs so far: program path and arguments.
  std::vector<std::vector<std::string>> runs() const;
  // Entries of the temporary folder whose names start with the prefix.
  std::vector<std::string> temp_entries(const std::string& prefix) const;

  // Checks a base64 signature with OpenSSL against the test CA and answers
  // the signed content (for a detached one, `detached_content` is used).
  struct Verified {
    bool ok = false;
    std::string content;
    std::string error;
  };
  Verified verify(const std::string& signature_base64, const std::string* detached_content) const;

  std::filesystem::path root_;
  std::filesystem::path pki_;
  std::filesystem::path log_;
  std::filesystem::path opt_;  // stands in for the usual install folder
  CryptoConfig config_;
};

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& bytes);

}  // namespace varnoket::crypto::testing
