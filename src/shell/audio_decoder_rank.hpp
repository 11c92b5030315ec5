#pragma once
// The page decodes its beeps (MP3) through the engine's media framework, whose
// libav decoder wins the tie with the plain MP3 decoder by name: it maps the
// whole of FFmpeg, about 20 MiB of the web process, for four short sounds.
// Ranking the plain decoder first spares that.

#include <string>

namespace varnoket::shell {

// The framework's feature-rank list with the plain MP3 decoder first, so that
// whatever the user ranks, read after it, still wins.
std::string with_plain_mp3_decoder(const char* user_ranks);

// Sets that list for the web processes, which inherit the environment: call it
// before the first one starts.
void prefer_plain_mp3_decoder();

}  // namespace varnoket::shell
