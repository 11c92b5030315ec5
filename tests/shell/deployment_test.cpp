/*
 * Checks how deployment settings are overridden from the environment, what shape the compiled ones
 * have, and how they are written into a page script. The environment is passed in as a lookup
 * function, so the first test needs no real variables.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "host/deployment.hpp"

namespace varnoket::host {
namespace {

TEST(DeploymentTest, EnvironmentReplacesSetValuesOnly) {
  const Deployment base{"https://rt.example", "app.example", "files.example", "shop.example"};
  std::map<std::string, std::string> env = {{"VARNOKET_FILE_HOST", "127.0.0.1:8443"}, {"VARNOKET_WEB_HOST", ""}};
  // A missing name gives a null pointer and VARNOKET_WEB_HOST gives an empty string. Both must
  // leave the base value, so web_host stays "app.example".
  auto d = deployment_from_environment(base, [&](const char* name) -> const char* {
    auto it = env.find(name);
    return it == env.end() ? nullptr : it->second.c_str();
  });
  EXPECT_EQ(d.service_url, "https://rt.example");
  EXPECT_EQ(d.web_host, "app.example");
  EXPECT_EQ(d.file_host, "127.0.0.1:8443");
  EXPECT_EQ(http_hosts(d), (std::vector<std::string>{"127.0.0.1:8443", "app.example", "shop.example"}));
}

TEST(DeploymentTest, CompiledValuesComeFromTheConfigurationFile) {
  const auto d = compiled_deployment();
  EXPECT_EQ(d.service_url.rfind("https://", 0), 0u);
  for (const auto& host : http_hosts(d)) {
    EXPECT_FALSE(host.empty());
    // A slash would mean a URL or a path where a bare host, with an optional port, is expected.
    EXPECT_EQ(host.find('/'), std::string::npos) << host;
  }
}

TEST(DeploymentTest, PageScriptCannotBeBrokenByAValue) {
  // A literal "</script>" would end the script element early, and U+2028 counts as a line end in
  // older JavaScript string literals.
  const auto script = deployment_page_script({"https://a</script><script>x", "b'", "c\u2028", "d"});
  EXPECT_EQ(script.find("</script>"), std::string::npos);
  EXPECT_EQ(script.find("\u2028"), std::string::npos);
  EXPECT_NE(script.find("__VARNOKET_DEPLOYMENT__"), std::string::npos);
}

}  // namespace
}  // namespace varnoket::host
