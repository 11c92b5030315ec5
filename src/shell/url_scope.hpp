#pragma once
// Which addresses the page may fetch through the shell and which it may hand
// to the desktop. Both checks look at the parsed address, never at its text,
// so that "https://allowed.host@evil/" or "https://allowed.host.evil/" cannot
// pass for an allowed host.

#include <glib.h>

#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"

namespace varnoket::shell {

// The flags the HTTP client parses with; a scope check must see the very
// address that is sent.
inline constexpr GUriFlags kHttpUriFlags =
    GUriFlags(G_URI_FLAGS_HAS_PASSWORD | G_URI_FLAGS_ENCODED_PATH | G_URI_FLAGS_ENCODED_QUERY |
              G_URI_FLAGS_ENCODED_FRAGMENT | G_URI_FLAGS_SCHEME_NORMALIZE);

// An https address with a host and no user part (not even an empty one,
// which only ever serves to make an address look like another).
bool is_plain_https(GUri* uri);

// Allowed hosts, each "host" (port 443) or "host:port"; an address matches
// "https://" + host + "/*": https, no user name or password, exactly the
// host (any letter case) and its port. A host configured with its scheme
// ("http://127.0.0.1:8080", a local stand-in of the service) is reached by
// that scheme only.
class HttpScope {
 public:
  HttpScope() = default;
  explicit HttpScope(const std::vector<std::string>& hosts);
  bool allows(GUri* uri) const;
  // Parses the address as the HTTP client does and checks it; the failure
  // text is the one the page sees.
  Result<void> check(std::string_view url) const;

 private:
  struct Host {
    std::string scheme;
    std::string name;
    int port;
  };
  std::vector<Host> hosts_;
};

std::string http_scope_refusal(std::string_view url);

// Whether a page's address lies on the given origin ("scheme://host" or
// "scheme://host:port"): the same scheme, host and port, and no user part.
bool on_origin(std::string_view uri, std::string_view origin);

// "mailto:*", "tel:*", "http://*" and "https://*" go to the desktop's
// default handler; anything else is refused with the opener's text.
Result<void> check_openable_url(std::string_view url);

}  // namespace varnoket::shell
