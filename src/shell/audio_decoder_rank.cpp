/*
 * Puts the plain MP3 decoder's rank ahead of the list already in the environment and writes the
 * result back over it.
 */
#include "shell/audio_decoder_rank.hpp"

#include <glib.h>

namespace varnoket::shell {
namespace {
constexpr const char* kRankVariable = "GST_PLUGIN_FEATURE_RANK";
constexpr const char* kPlainMp3First = "mpg123audiodec:MAX";
}  // namespace

std::string with_plain_mp3_decoder(const char* user_ranks) {
  std::string ranks = kPlainMp3First;
  // Null or empty adds no comma; "x:1" gives "mpg123audiodec:MAX,x:1".
  if (user_ranks && *user_ranks) ranks.append(",").append(user_ranks);
  return ranks;
}

void prefer_plain_mp3_decoder() {
  g_setenv(kRankVariable, with_plain_mp3_decoder(g_getenv(kRankVariable)).c_str(), TRUE);
}

}  // namespace varnoket::shell
