#include "collection_timing.hpp"

namespace {

// The page's screens are in its address's fragment ("#/documents/ID?..."),
// and a document's workplace is the only one under "/documents/".
constexpr std::string_view kDocumentPrefix = "/documents/";

// Longer than the gaps between the keys of one code however late the page
// takes them, shorter than a worker's pause between codes.
constexpr std::int64_t kQuietUs = 1'000'000;

}  // namespace

bool worth_collecting_after_move_to(std::string_view uri) {
  const auto fragment = uri.find('#');
  if (fragment == std::string_view::npos) return true;
  std::string_view path = uri.substr(fragment + 1);
  path = path.substr(0, path.find('?'));
  return !(path.starts_with(kDocumentPrefix) && path.size() > kDocumentPrefix.size());
}

bool keys_quiet(std::int64_t now_us, std::int64_t last_key_us) {
  return last_key_us == 0 || now_us - last_key_us >= kQuietUs;
}
