/*
 * Answers WebKit's requests for the application's scheme from a table of embedded files.
 * serve_app_scheme registers the handler and the table with a context; WebKit then calls serve for
 * each request, which checks the address, looks up the path and replies with the bytes or a
 * not-found error.
 */
#include "shell/gtk/scheme_server.hpp"

#include <optional>
#include <string>

#include "shell/gtk/gobject.hpp"
#include "shell/shell.hpp"

namespace varnoket::shell {
namespace {

void finish_not_found(WebKitURISchemeRequest* request, GErrorPtr error) {
  webkit_uri_scheme_request_finish_error(request, error.get());
}

void serve(WebKitURISchemeRequest* request, gpointer data) {
  const auto* assets = static_cast<const AssetTable*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  // The bare origin has no slash after it, so is_app_address refuses it and it is let through
  // here.
  if (!is_app_address(uri) && std::string_view(uri) != kAppOrigin) {
    return finish_not_found(request, GErrorPtr(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "unknown host")));
  }
  auto served = assets ? serve_asset(*assets, webkit_uri_scheme_request_get_path(request)) : std::nullopt;
  if (!served) {
    return finish_not_found(request, GErrorPtr(g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found: %s", uri)));
  }
  // g_bytes_new copies the content, so the stream can be read after served is gone.
  GBytesPtr bytes(g_bytes_new(served->bytes.data(), served->bytes.size()));
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
  GObjectPtr<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(served->bytes.size())));
  webkit_uri_scheme_response_set_content_type(response.get(), served->content_type.c_str());
  webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_replace(headers, "Content-Type", served->content_type.c_str());
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace

// The slash test keeps out hosts that only begin with the origin's text: the origin followed by
// "x/" has the right prefix but is refused.
bool is_app_address(std::string_view uri) {
  return uri.size() > kAppOrigin.size() && uri.substr(0, kAppOrigin.size()) == kAppOrigin &&
         uri[kAppOrigin.size()] == '/';
}

void serve_app_scheme(WebKitWebContext* context, const AssetTable* assets) {
  const std::string scheme(kAppScheme);
  // The scheme only reads the table.
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), &serve, const_cast<AssetTable*>(assets), nullptr);
  // Secure keeps the scheme's content from counting as mixed content; CORS-enabled lets it take
  // part in cross-origin requests.
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace varnoket::shell
