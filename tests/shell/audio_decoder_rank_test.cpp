#include <gtest/gtest.h>

#include "shell/audio_decoder_rank.hpp"

namespace varnoket::shell {
namespace {

TEST(AudioDecoderRank, PutsThePlainDecoderFirstAndKeepsTheUsersRanks) {
  struct Case {
    const char* user;
    const char* want;
  } cases[] = {
      {nullptr, "mpg123audiodec:MAX"},
      {"", "mpg123audiodec:MAX"},
      // Read later, the user's own ranking of the same decoder wins.
      {"mpg123audiodec:NONE,avdec_aac:PRIMARY", "mpg123audiodec:MAX,mpg123audiodec:NONE,avdec_aac:PRIMARY"},
  };
  for (const auto& c : cases) EXPECT_EQ(with_plain_mp3_decoder(c.user), c.want) << (c.user ? c.user : "(unset)");
}

}  // namespace
}  // namespace varnoket::shell
