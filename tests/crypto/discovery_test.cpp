// Finding the tools: the named folder and its usual subfolders, the install
// folders, then one level below; never the search path.
#include <gtest/gtest.h>

#include "crypto/discovery.hpp"
#include "crypto/state.hpp"
#include "crypto/status.hpp"
#include "standin.hpp"

namespace varnoket::crypto::testing {
namespace {
namespace fs = std::filesystem;

class Discovery : public StandinTest {};

TEST_F(Discovery, CandidatesOnlyWhenAFolderIsNamed) {
  EXPECT_TRUE(crypto_dir_candidates().empty());
  set_crypto_dir_override("/x/y");
  // The order counts as well as the contents: the named folder comes first, then its five
  // subfolders.
  EXPECT_EQ(crypto_dir_candidates(),
            (std::vector<fs::path>{"/x/y", "/x/y/CSP", "/x/y/cryptcp", "/x/y/bin", "/x/y/SDK", "/x/y/CAdES"}));
  EXPECT_EQ(default_crypto_dirs(), (std::vector<fs::path>{"/opt/cprocsp/bin", "/opt/cprocsp/bin/amd64",
                                                          "/opt/cprocsp/bin/arm64", "/opt/cprocsp/bin/ia32"}));
}

TEST_F(Discovery, FirstPassFollowsTheCandidateOrder) {
  const fs::path named = root_ / "named";
  // Apart from x64, the copies go in from the lowest place up, so each new one has to displace the
  // answer before it: CAdES is last among the candidates, bin is ahead of it and the named folder
  // is first. The copy in opt_ is reached once the override is gone.
  install("cryptcp", opt_);
  install("cryptcp", named / "CAdES");
  install("cryptcp", named / "x64");  // second pass only
  set_crypto_dir_override(named.string());
  EXPECT_EQ(find_crypto_tool("cryptcp", config_), named / "CAdES" / "cryptcp");
  install("cryptcp", named / "bin");
  EXPECT_EQ(find_crypto_tool("cryptcp", config_), named / "bin" / "cryptcp");
  install("cryptcp", named);
  EXPECT_EQ(find_crypto_tool("cryptcp", config_), named / "cryptcp");
  set_crypto_dir_override(std::nullopt);
  EXPECT_EQ(find_crypto_tool("cryptcp", config_), opt_ / "cryptcp");
}

TEST_F(Discovery, SecondPassGoesOneLevelDownOnlyAfterTheFirstFailed) {
  const fs::path named = root_ / "named";
  set_crypto_dir_override(named.string());
  // Neither x64 nor other is a first-pass folder, so both copies lie one level down, and the named
  // folder's subfolders come before those of opt_.
  install("csptest", named / "x64");
  install("csptest", opt_ / "other");
  EXPECT_EQ(find_crypto_tool("csptest", config_), named / "x64" / "csptest");
  install("csptest", opt_ / "ia32");  // a first-pass folder wins over any second-pass one
  EXPECT_EQ(find_crypto_tool("csptest", config_), opt_ / "ia32" / "csptest");

  install("certmgr", opt_ / "deep" / "er");  // two levels below: never found
  EXPECT_FALSE(find_crypto_tool("certmgr", config_));
}

TEST_F(Discovery, OnlyRegularFilesCountAndLinkedFoldersAreNotEntered) {
  fs::create_directories(opt_ / "cryptcp");  // a folder where the tool should be
  EXPECT_FALSE(find_crypto_tool("cryptcp", config_));

  const auto real = install("csptest", root_ / "elsewhere");
  fs::create_symlink(real, opt_ / "csptest");
  // A link to a regular file counts, and the result is the link's own path, not its target.
  EXPECT_EQ(find_crypto_tool("csptest", config_), opt_ / "csptest");

  install("certmgr", root_ / "linked");
  fs::create_directory_symlink(root_ / "linked", opt_ / "link");
  // The tool does lie one level down behind the link; it is missed because the link is not
  // entered.
  EXPECT_FALSE(find_crypto_tool("certmgr", config_));
}

TEST_F(Discovery, SearchPathIsNeverUsed) {
  install("cryptcp", root_ / "on-path");
  ::setenv("PATH", ((root_ / "on-path").string() + ":/usr/bin:/bin").c_str(), 1);
  // The tool is on PATH but in no searched folder, so None shows that PATH was not consulted.
  EXPECT_EQ(find_signing_tool(config_).kind, SigningTool::Kind::None);
}

TEST_F(Discovery, SigningToolPrefersCryptcp) {
  install_default({"csptest"});
  EXPECT_EQ(find_signing_tool(config_).kind, SigningTool::Kind::Csptest);
  install("cryptcp", opt_ / "amd64");
  const auto tool = find_signing_tool(config_);
  EXPECT_EQ(tool.kind, SigningTool::Kind::Cryptcp);
  EXPECT_EQ(tool.path, opt_ / "amd64" / "cryptcp");
}

TEST(DiscoverySearched, ListsTenOrFourFoldersAsNamed) {
  const CryptoConfig config;  // the real install folders; nothing is run when certmgr is absent there
  if (fs::exists("/opt/cprocsp")) GTEST_SKIP() << "CryptoPro is installed on this machine";
  // The override outlives a single call, so one left by an earlier test is cleared before the
  // folders are counted.
  set_crypto_dir_override(std::nullopt);
  EXPECT_EQ(crypto_available(config).searched.size(), 4u);

  auto s = set_crypto_dir("  /opt/cprocsp/  ", config);
  // Six candidates for the named folder and four install folders. Entries are not made unique:
  // /opt/cprocsp/bin appears as 3 and again as 6. Blanks around the name are trimmed, but its
  // trailing slash stays in entry 0.
  ASSERT_EQ(s.searched.size(), 10u);
  EXPECT_EQ(s.searched[0], "/opt/cprocsp/");
  EXPECT_EQ(s.searched[1], "/opt/cprocsp/CSP");
  EXPECT_EQ(s.searched[3], "/opt/cprocsp/bin");
  EXPECT_EQ(s.searched[6], "/opt/cprocsp/bin");
  EXPECT_EQ(s.searched[9], "/opt/cprocsp/bin/ia32");

  s = set_crypto_dir("/opt/cprocsp", config);
  EXPECT_EQ(s.searched[0], "/opt/cprocsp");
  EXPECT_EQ(s.searched[3], "/opt/cprocsp/bin");

  // A name of blanks alone counts as none.
  EXPECT_EQ(set_crypto_dir("   ", config).searched.size(), 4u);
  set_crypto_dir_override("/somewhere");
  // Passing no folder clears the override set just before, leaving the four install folders.
  EXPECT_EQ(set_crypto_dir(std::nullopt, config).searched.size(), 4u);
}

}  // namespace
}  // namespace varnoket::crypto::testing
