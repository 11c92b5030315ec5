/*
 * Supplies the service addresses and hands them to the HTTP scope and to the page. The compiled
 * values are the base, the environment may replace them one by one, and the result is read by
 * http_hosts and deployment_page_script.
 */
#include "host/deployment.hpp"

#include <nlohmann/json.hpp>

#include "host/deployment_values.hpp"

namespace varnoket::host {

// The values are matched to the fields by position, so their order must follow the struct.
Deployment compiled_deployment() {
  return {compiled::kServiceUrl, compiled::kWebHost, compiled::kFileHost, compiled::kLabelHost};
}

Deployment deployment_from_environment(Deployment base, const EnvLookup& lookup) {
  auto take = [&](const char* name, std::string& value) {
    // An unset or empty variable leaves the base value in place, so a value can be replaced but
    // not blanked.
    if (const char* v = lookup(name); v && *v) value = v;
  };
  take("VARNOKET_SERVICE_URL", base.service_url);
  take("VARNOKET_WEB_HOST", base.web_host);
  take("VARNOKET_FILE_HOST", base.file_host);
  take("VARNOKET_LABEL_HOST", base.label_host);
  return base;
}

std::vector<std::string> http_hosts(const Deployment& d) { return {d.file_host, d.web_host, d.label_host}; }

std::string deployment_page_script(const Deployment& d) {
  const nlohmann::ordered_json values = {
      {"serviceUrl", d.service_url}, {"webHost", d.web_host}, {"fileHost", d.file_host}, {"labelHost", d.label_host}};
  // The JSON text is escaped for a script: "</script>" or U+2028 in a value
  // cannot end or break it.
  std::string json = values.dump(-1, ' ', true, nlohmann::ordered_json::error_handler_t::replace);
  std::string safe;
  for (char c : json) {
    if (c == '<') {
      safe += "\\u003c";
    } else {
      safe += c;
    }
  }
  // No writable or configurable flag is given, so page code can't reassign or delete the property;
  // the freeze does the same for the four fields.
  return "Object.defineProperty(window, '__VARNOKET_DEPLOYMENT__', { value: Object.freeze(" + safe + ") })";
}

}  // namespace varnoket::host
