#pragma once
// Where the service lives: its realtime URL, its web and file hosts and the
// one outside host labels may come from. The values are compiled in from
// config/deployment.json; an environment variable replaces a value at run
// time. The HTTP scope and the page both read them from here.

#include <functional>
#include <string>
#include <vector>

namespace varnoket::host {

struct Deployment {
  std::string service_url;
  std::string web_host;
  std::string file_host;
  std::string label_host;
};

Deployment compiled_deployment();

// VARNOKET_SERVICE_URL, VARNOKET_WEB_HOST, VARNOKET_FILE_HOST and
// VARNOKET_LABEL_HOST, each when set and not empty.
using EnvLookup = std::function<const char*(const char*)>;
Deployment deployment_from_environment(Deployment base, const EnvLookup& lookup);

// The hosts the page may fetch from: the file host, the web host, the label host.
std::vector<std::string> http_hosts(const Deployment& d);

// Places the values in every page as window.__VARNOKET_DEPLOYMENT__.
std::string deployment_page_script(const Deployment& d);

}  // namespace varnoket::host
