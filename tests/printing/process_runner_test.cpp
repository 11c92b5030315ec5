#include "printing/process_runner.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <string>

namespace varnoket::printing {
namespace {

TEST(RunProcess, EndsWhenTheToolEndsEvenIfItsChildHoldsTheStreams) {
  // The child that holds the streams names itself first; it is still there
  // when the run is over, so the run ended with the tool, not with it.
  auto r = run_process({"sh", "-c", "sleep 120 & echo $!; echo printed; echo warned >&2; exit 3"}, {});
  ASSERT_TRUE(r) << r.error();
  const auto newline = r->out.find('\n');
  ASSERT_NE(newline, std::string::npos) << r->out;
  const pid_t child = std::stoi(r->out.substr(0, newline));
  EXPECT_EQ(::kill(child, 0), 0) << "the run waited for the child that held its streams";
  ::kill(child, SIGKILL);
  EXPECT_EQ(r->out.substr(newline + 1), "printed\n");
  EXPECT_EQ(r->err, "warned\n");
  EXPECT_EQ(r->exit_code, 3);
  EXPECT_FALSE(r->signaled);
}

TEST(RunProcess, GivesTheToolNoDescriptorOfOurs) {
  const int leaked = ::open("/dev/null", O_RDONLY);  // inheritable on purpose
  ASSERT_GE(leaked, 3);
  auto r = run_process({"sh", "-c", "ls /proc/$$/fd"}, {});
  ::close(leaked);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->out, "0\n1\n2\n");
}

TEST(RunProcess, SetsTheGivenVariablesAndReplacesBrokenText) {
  auto r = run_process({"sh", "-c", "printf '%s\\377' \"$VN_TEST_VALUE\""}, {{"VN_TEST_VALUE", "метка"}});
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->out, "метка\xEF\xBF\xBD");
  EXPECT_FALSE(run_process({"varnoket-no-such-tool"}, {}));
}

}  // namespace
}  // namespace varnoket::printing
