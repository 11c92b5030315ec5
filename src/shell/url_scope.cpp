/*
 * Decides whether an address may be fetched, opened on the desktop or counted as the page's own.
 * Each check parses the address with GLib and compares its scheme, host and port, so a look-alike
 * text does not match. HttpScope normalizes the configured hosts once, in its constructor;
 * allows() then compares a parsed address with them, and check() parses a text and passes it to
 * allows(). The other functions keep no state.
 */
#include "shell/url_scope.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "shell/glib_holder.hpp"

namespace varnoket::shell {
namespace {

constexpr int kHttpPort = 80;
constexpr int kHttpsPort = 443;

std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// Callers that need a strict address pass true to turn spaces down as well; check_openable_url
// passes false.
bool has_control(std::string_view s, bool space_too) {
  return std::any_of(s.begin(), s.end(),
                     [&](unsigned char c) { return c < 0x20 || c == 0x7f || (space_too && c == ' '); });
}

}  // namespace

bool on_origin(std::string_view uri, std::string_view origin) {
  if (has_control(uri, true)) return false;
  GUriPtr page(g_uri_parse(std::string(uri).c_str(), G_URI_FLAGS_NONE, nullptr));
  GUriPtr own(g_uri_parse(std::string(origin).c_str(), G_URI_FLAGS_NONE, nullptr));
  if (!page || !own || g_uri_get_userinfo(page.get())) return false;
  const char* scheme = g_uri_get_scheme(page.get());
  const char* host = g_uri_get_host(page.get());
  const char* own_host = g_uri_get_host(own.get());
  // Scheme and host ignore letter case. With these parse flags a port that is not written reads as
  // -1, so it matches when both sides leave it out.
  return scheme && host && own_host && lower(scheme) == lower(g_uri_get_scheme(own.get())) &&
         lower(host) == lower(own_host) && g_uri_get_port(page.get()) == g_uri_get_port(own.get());
}

HttpScope::HttpScope(const std::vector<std::string>& hosts) {
  for (const auto& h : hosts) {
    if (h.empty()) continue;
    Host host{"https", lower(h), kHttpsPort};
    if (host.name.starts_with("http://") || host.name.starts_with("https://")) {
      const auto end = host.name.find("://");
      host.scheme = host.name.substr(0, end);
      if (host.scheme == "http") host.port = kHttpPort;
      host.name.erase(0, end + 3);
      if (!host.name.empty() && host.name.back() == '/') host.name.pop_back();
    }
    // A name with "]" is not split here, since the colons of an IPv6 address are not port
    // separators.
    if (auto colon = host.name.rfind(':'); colon != std::string::npos && host.name.find(']') == std::string::npos) {
      int port = 0;
      const char* first = host.name.data() + colon + 1;
      const char* last = host.name.data() + host.name.size();
      // The digits must reach the end of the text and give a positive number; otherwise the colon
      // stays in the name and the default port is kept.
      if (auto [end, ec] = std::from_chars(first, last, port); ec == std::errc() && end == last && port > 0) {
        host.port = port;
        host.name.resize(colon);
      }
    }
    hosts_.push_back(std::move(host));
  }
}

bool is_plain_https(GUri* uri) {
  if (!uri) return false;
  const char* scheme = g_uri_get_scheme(uri);
  if (!scheme || lower(scheme) != "https") return false;
  if (g_uri_get_userinfo(uri) || g_uri_get_user(uri) || g_uri_get_password(uri)) return false;
  const char* host = g_uri_get_host(uri);
  return host && *host;
}

bool HttpScope::allows(GUri* uri) const {
  // A null address is refused rather than forbidden to callers: check() relies on this when
  // parsing fails.
  if (!uri || g_uri_get_userinfo(uri) || g_uri_get_user(uri) || g_uri_get_password(uri)) return false;
  const char* scheme = g_uri_get_scheme(uri);
  const char* host = g_uri_get_host(uri);
  if (!scheme || !host || !*host) return false;
  const std::string s = lower(scheme);
  const std::string name = lower(host);
  // Depending on the parse flags, an address without a port may report -1; the scheme's default
  // then stands in. Other schemes get 443 too, which admits nothing, because the stored schemes
  // are only http and https.
  const int port = g_uri_get_port(uri) != -1 ? g_uri_get_port(uri) : s == "http" ? kHttpPort : kHttpsPort;
  return std::any_of(hosts_.begin(), hosts_.end(),
                     [&](const Host& h) { return h.scheme == s && h.name == name && h.port == port; });
}

Result<void> HttpScope::check(std::string_view url) const {
  const std::string text(url);
  // Spaces and control characters give a null address, just as a parse error does, so allows()
  // refuses both and the caller sees one text.
  GUriPtr uri(has_control(text, true) ? nullptr : g_uri_parse(text.c_str(), kHttpUriFlags, nullptr));
  if (!allows(uri.get())) return fail(http_scope_refusal(url));
  return {};
}

std::string http_scope_refusal(std::string_view url) {
  return "url not allowed on the configured scope: " + std::string(url);
}

Result<void> check_openable_url(std::string_view url) {
  const std::string text(url);
  auto refuse = [&] { return fail("Not allowed to open url " + text); };
  if (has_control(text, false)) return refuse();
  GCharPtr scheme(g_uri_parse_scheme(text.c_str()));
  if (!scheme) return refuse();
  const std::string s = lower(scheme.get());
  // These return before the web checks, as they have no host to look at; only the control
  // character test has applied to them.
  if (s == "mailto" || s == "tel") return {};
  if (s != "http" && s != "https") return refuse();
  // A web address must be one: "http:foo" or "https:///x" is not.
  GUriPtr uri(g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr));
  // The scheme and its lower-case copy have the same length, so s.size() is where "://" must begin
  // in the original text.
  if (!uri || !g_uri_get_host(uri.get()) || !*g_uri_get_host(uri.get()) || text.compare(s.size(), 3, "://") != 0)
    return refuse();
  // A user part only serves to make "https://app.example@evil.example/"
  // look like an address of app.example.
  if (g_uri_get_userinfo(uri.get())) return refuse();
  return {};
}

}  // namespace varnoket::shell
