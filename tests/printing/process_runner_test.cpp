#include "printing/process_runner.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>

namespace varnoket::printing {
namespace {

using Clock = std::chrono::steady_clock;

TEST(RunProcess, EndsWhenTheToolEndsEvenIfItsChildHoldsTheStreams) {
  const auto started = Clock::now();
  auto r = run_process({"sh", "-c", "sleep 30 & echo printed; echo warned >&2; exit 3"}, {});
  ASSERT_TRUE(r) << r.error();
  EXPECT_LT(Clock::now() - started, std::chrono::seconds(10));
  EXPECT_EQ(r->out, "printed\n");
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
