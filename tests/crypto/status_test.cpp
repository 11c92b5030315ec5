// Status and the diagnosis text.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "crypto/records.hpp"
#include "crypto/status.hpp"
#include "crypto/text.hpp"
#include "standin.hpp"

namespace varnoket::crypto::testing {
namespace {
namespace fs = std::filesystem;

// Adds nothing to the shared fixture; it gives these tests a suite name of their own, and each one
// starts with a new tree and config_.
class Status : public StandinTest {};

TEST_F(Status, ReportsWhatWasFound) {
  // certmgr goes one level below the folder that will be named, so finding it shows that
  // subfolders such as SDK are searched too.
  const fs::path named = root_ / "named";
  install("certmgr", named / "SDK");
  // The blanks around the path must be trimmed: searched[0] below is the bare folder, listed ahead
  // of the other places.
  auto s = set_crypto_dir("  " + named.string() + " ", config_);
  EXPECT_FALSE(s.available);  // no signing tool yet
  EXPECT_EQ(s.certmgr_path, (named / "SDK" / "certmgr").string());
  EXPECT_EQ(s.version, "Certmgr stand-in 5.0 (test build)");
  EXPECT_EQ(s.searched.size(), 10u);
  EXPECT_EQ(s.searched[0], named.string());

  // Availability takes certmgr plus one signing tool. certmgr alone gave false above, csptest
  // beside it gives true without cryptcp, and csptest alone gives false again at the end.
  install("csptest", opt_ / "arm64");
  s = crypto_available(config_);
  EXPECT_TRUE(s.available);
  EXPECT_FALSE(s.cryptcp_path);
  EXPECT_EQ(s.csptest_path, (opt_ / "arm64" / "csptest").string());

  ::setenv("VN_CP_LISTING", "blank-first", 1);
  EXPECT_FALSE(crypto_available(config_).version);

  // Passing nullopt drops the named folder, and with it the only certmgr, so its path and the
  // version turn null although csptest is still found.
  const auto json = to_json(set_crypto_dir(std::nullopt, config_)).dump();
  EXPECT_TRUE(
      json.starts_with(R"({"available":false,"certmgrPath":null,"cryptcpPath":null,"version":null,"searched":[)"))
      << json;
  // csptestPath must come last, after the searched list; the two checks together pin the order of
  // the keys.
  EXPECT_TRUE(json.ends_with(R"(],"csptestPath":")" + (opt_ / "arm64" / "csptest").string() + "\"}")) << json;
}

// Both sections appear even with no tool to run, each with its own "not found" text in place of
// output.
TEST_F(Status, DiagnosisWithNothingInstalled) {
  EXPECT_EQ(crypto_diagnose(config_), "Утилита подписи не найдена\n\n─── certmgr -list ───\n\ncertmgr не найден");
}

TEST_F(Status, DiagnosisCollectsHelpAndListing) {
  install_default({"cryptcp", "csptest", "certmgr"});
  const std::string text = crypto_diagnose(config_);
  const std::string head = "cryptcp — " + (opt_ / "cryptcp").string() +
                           "\n\ncryptcp stand-in 5.0: -sign -attached|-detached -cert -der -strict -thumbprint <sha1> "
                           "<file>\n\n─── certmgr -list ───\n\nCertmgr stand-in 5.0 (test build)\n";
  EXPECT_TRUE(text.starts_with(head)) << text;
  // The helper answers lower case while the listing prints thumbprints in upper case, hence the
  // conversion before the search.
  EXPECT_NE(text.find(unicode_upper(thumbprint("person"))), std::string::npos);
  EXPECT_TRUE(text.ends_with("[ErrorCode: 0x00000000]")) << text;
  // Each run's output files go with its private folder.
  EXPECT_TRUE(fs::is_empty(config_.temp_dir));

  // With cryptcp gone, the help must come from csptest, the second choice.
  fs::remove(opt_ / "cryptcp");
  EXPECT_TRUE(crypto_diagnose(config_).starts_with("csptest — " + (opt_ / "csptest").string() +
                                                   "\n\ncsptest stand-in 5.0 -sfsign"));
  const auto r = runs();
  // Two diagnoses make two runs each, help and then listing, so entries 0 and 2 are the help
  // calls. cryptcp is run bare, csptest needs -sfsign.
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[0], (std::vector<std::string>{(opt_ / "cryptcp").string()}));
  EXPECT_EQ(r[2], (std::vector<std::string>{(opt_ / "csptest").string(), "-sfsign"}));
}

// Another local user may create any name in the shared temporary folder.
TEST_F(Status, NamesPlantedInTheTemporaryFolderChangeNothing) {
  install_default({"cryptcp", "certmgr"});
  const fs::path outside = root_ / "outside.txt";
  std::ofstream(outside) << "keep";
  // Had the output been opened under this plain name, it would have gone through the link into
  // outside.txt; the directory on the next line would have made opening cryptcp.err fail.
  fs::create_symlink(outside, config_.temp_dir / "cryptcp.out");
  fs::create_directory(config_.temp_dir / "cryptcp.err");
  const std::string text = crypto_diagnose(config_);
  EXPECT_EQ(text.find("Не удалось"), std::string::npos) << text;
  EXPECT_TRUE(text.starts_with("cryptcp — " + (opt_ / "cryptcp").string() + "\n\ncryptcp stand-in 5.0")) << text;
  std::ifstream kept(outside);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "keep");
}

TEST_F(Status, DiagnosisOfAHangingToolAndASilentOne) {
  install_default({"csptest"});
  // A tool that exits with 0 and prints nothing is told apart from one that is not found.
  write_script(opt_, "certmgr", "exit 0");
  const std::string csptest = "csptest — " + (opt_ / "csptest").string() + "\n\n";
  // Only the hanging tool meets the short limit: the tools that answer are
  // timed by the program's own, which a busy machine does not run out.
  EXPECT_TRUE(crypto_diagnose(config_).ends_with("\n\n─── certmgr -list ───\n\ncertmgr ничего не вывел"));
  ::setenv("VN_CP_HELP", "hang", 1);
  config_.time_limit = std::chrono::seconds(1);
  const std::string hung = crypto_diagnose(config_);
  // The time-out is reported inside the help section, and the listing section must still follow
  // it.
  EXPECT_TRUE(hung.starts_with(csptest +
                               "Не удалось получить справку: КриптоПро не ответил за 1 секунд. Обычно это пароль на "
                               "контейнере или недоступный носитель с ключом.\n\n─── certmgr -list ───\n\n"))
      << hung;
  config_.time_limit = kToolTimeLimit;
  write_script(opt_, "csptest", "exit 1");
  EXPECT_TRUE(crypto_diagnose(config_).starts_with(csptest + "утилита ничего не ответила\n\n"));
}

}  // namespace
}  // namespace varnoket::crypto::testing
