#include <gtest/gtest.h>

#include "shell/glib_holder.hpp"
#include "shell/url_scope.hpp"

namespace varnoket::shell {
namespace {

const HttpScope kScope({"files.example.com", "app.example.com", "shop.example.net", "localhost:8443",
                        "http://127.0.0.1:8080"});

TEST(OnOriginTest, OnlyTheOwnPagesAreOnTheOrigin) {
  struct Case {
    const char* uri;
    bool own;
  };
  const Case cases[] = {
      {"app://localhost/index.html", true},
      {"app://localhost/", true},
      {"APP://LOCALHOST/index.html#/documents/o1", true},
      {"app://localhost:8080/index.html", false},
      {"app://localhost.evil/index.html", false},
      {"app://localhost@evil/index.html", false},
      {"app://evil@localhost/index.html", false},
      {"https://localhost/index.html", false},
      {"https://example.com/", false},
      {"about:blank", false},
      {"blob:app://localhost/0b1c", false},
      {"data:text/html,x", false},
      {"app://localhost/ index.html", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(on_origin(c.uri, "app://localhost"), c.own) << c.uri;
}

TEST(PlainHttpsTest, AcceptsHttpsToAnyHostWithoutAUserPart) {
  struct Case {
    const char* url;
    bool plain;
  };
  const Case cases[] = {
      {"https://img.example.org/p/1.jpg?size=2", true},
      {"HTTPS://IMG.EXAMPLE.ORG:8443/1.jpg", true},
      {"http://img.example.org/1.jpg", false},
      {"https://worker:secret@img.example.org/1.jpg", false},
      {"https://worker@img.example.org/1.jpg", false},
      {"https://@img.example.org/1.jpg", false},
      {"https:///1.jpg", false},
      {"ftp://img.example.org/1.jpg", false},
  };
  for (const auto& c : cases) {
    GUriPtr uri(g_uri_parse(c.url, kHttpUriFlags, nullptr));
    EXPECT_EQ(is_plain_https(uri.get()), c.plain) << c.url;
  }
  EXPECT_FALSE(is_plain_https(nullptr));
}

TEST(HttpScopeTest, AllowsHttpsOrTheConfiguredSchemeOnTheConfiguredHostsOnly) {
  struct Case {
    const char* url;
    bool allowed;
  };
  const Case cases[] = {
      {"https://files.example.com/labels/1.pdf", true},
      {"https://APP.example.com/get-token?x=1", true},
      {"https://shop.example.net/a/b.pdf#page=1", true},
      {"https://files.example.com", true},
      {"https://files.example.com:443/x", true},
      {"https://localhost:8443/x", true},
      {"http://files.example.com/labels/1.pdf", false},
      {"ftp://files.example.com/x", false},
      {"https://other.example.com/x", false},
      {"https://files.example.com.evil/x", false},
      {"https://evil.files.example.com/x", false},
      {"https://files.example.com@evil.example/x", false},
      {"https://evil.example@files.example.com/x", false},
      {"https://user:pass@files.example.com/x", false},
      {"https://@files.example.com/x", false},
      {"https://files.example.com:8443/x", false},
      {"https://localhost/x", false},
      {"http://localhost:8443/x", false},
      {"http://127.0.0.1:8080/get-token", true},
      {"https://127.0.0.1:8080/get-token", false},
      {"http://127.0.0.1/get-token", false},
      {"http://user@127.0.0.1:8080/get-token", false},
      {"https://files.example.com\\@evil.example/x", false},
      {"https://files.example.com /x", false},
      {"//files.example.com/x", false},
      {"files.example.com/x", false},
      {"", false},
  };
  for (const auto& c : cases) {
    auto r = kScope.check(c.url);
    EXPECT_EQ(r.ok(), c.allowed) << c.url;
    if (!c.allowed && !r) {
      EXPECT_EQ(r.error(), std::string("url not allowed on the configured scope: ") + c.url);
    }
  }
}

TEST(HttpScopeTest, ChecksARedirectTargetResolvedAgainstTheAllowedAddress) {
  GUri* base = g_uri_parse("https://files.example.com/labels/1.pdf", kHttpUriFlags, nullptr);
  ASSERT_NE(base, nullptr);
  struct Case {
    const char* location;
    bool allowed;
  };
  for (const Case& c :
       {Case{"/labels/2.pdf", true}, Case{"https://app.example.com/x", true}, Case{"https://evil.example/x", false},
        Case{"//evil.example/x", false}, Case{"http://files.example.com/x", false}}) {
    GUri* next = g_uri_parse_relative(base, c.location, kHttpUriFlags, nullptr);
    EXPECT_EQ(kScope.allows(next), c.allowed) << c.location;
    if (next) g_uri_unref(next);
  }
  g_uri_unref(base);
}

TEST(OpenerScopeTest, OpensWebMailAndPhoneAddressesOnly) {
  for (const char* url : {"mailto:support@example.com", "MAILTO:a@b.c", "tel:+79990001122", "http://example.com/",
                          "https://example.com/a?b=c"}) {
    EXPECT_TRUE(check_openable_url(url).ok()) << url;
  }
  for (const char* url :
       {"file:///etc/passwd", "javascript:alert(1)", "app://localhost/index.html", "ftp://x/", "-oProxyCommand=x",
        "https:///nohost", "http:example.com", "", "data:text/html,x", "https://example.com/\nx",
        "https://app.example@evil.example/export.xlsx", "http://user:pw@example.com/", "https://@example.com/"}) {
    auto r = check_openable_url(url);
    ASSERT_FALSE(r.ok()) << url;
    EXPECT_EQ(r.error(), std::string("Not allowed to open url ") + url);
  }
}

}  // namespace
}  // namespace varnoket::shell
