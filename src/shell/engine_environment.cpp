#include "shell/engine_environment.hpp"

#include <glib.h>

namespace varnoket::shell {
namespace {

struct Setting {
  const char* variable;
  const char* ours;
  // Between ours and the user's in a list; none where the value is one.
  const char* separator;
};

constexpr Setting kSettings[] = {
    // The page decodes its beeps (MP3) through the engine's media framework,
    // whose libav decoder wins the tie with the plain MP3 decoder by name: it
    // maps the whole of FFmpeg, about 20 MiB of the web process, for four
    // short sounds.
    {"GST_PLUGIN_FEATURE_RANK", "mpg123audiodec:MAX", ","},
    // The network process keeps the page's stored data, and every write of a
    // large stored value passes through it in transient buffers of a megabyte
    // or more. The C library's allocator raises its threshold for giving such
    // buffers their own mapping each time one is freed, so later ones land in
    // its heap and stay there: about 5.6 MiB kept after a 5,000-position
    // document. Setting the threshold at all, at its usual starting value,
    // stops it from rising, and each buffer goes back when freed.
    {"GLIBC_TUNABLES", "glibc.malloc.mmap_threshold=131072", ":"},
    // The script engine's optimizing compilers (and the faster tier above
    // them, which needs them) pay off in long computations; the page's work
    // is short handlers, each run a few times per scan. Side by side with
    // them, the page compiled the 5,000-position document's loops and the
    // scan's handlers at once and kept their code and its data: about 15 MiB
    // more while the document was open and 3-5 MiB more after leaving it,
    // with no less CPU per scanned code (some more) and more to open the
    // document. Without them a download of 100,000 goods into the device's
    // copy of the assortment takes about a fifth longer.
    {"JSC_useDFGJIT", "false", nullptr},
};

}  // namespace

std::string engine_setting(const std::string& variable, const char* users) {
  const std::string user_value = users ? users : "";
  for (const auto& setting : kSettings) {
    if (variable != setting.variable) continue;
    if (user_value.empty()) return setting.ours;
    // A single value: the user's replaces ours.
    if (!setting.separator) return user_value;
    return setting.ours + std::string(setting.separator) + user_value;
  }
  return user_value;
}

void prepare_engine_environment() {
  for (const auto& setting : kSettings)
    g_setenv(setting.variable, engine_setting(setting.variable, g_getenv(setting.variable)).c_str(), TRUE);
}

}  // namespace varnoket::shell
