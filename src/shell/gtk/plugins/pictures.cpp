#include "shell/gtk/plugins/pictures.hpp"

#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shell/gtk/gobject.hpp"
#include "shell/gtk/plugins/test_authorities.hpp"
#include "shell/image_size.hpp"
#include "shell/image_type.hpp"
#include "shell/url_scope.hpp"

namespace varnoket::shell {
namespace {

// A goods photo is a few hundred kilobytes; a few megabytes leave room for
// a large one and none for an answer that never ends.
constexpr gsize kMaxPictureBytes = gsize{5} * 1024 * 1024;
constexpr guint kPictureTimeLimitSeconds = 30;
// A decoded picture takes four bytes a pixel in the web process, and keeps
// them after it is gone, whatever its file size: a small file may decode to
// gigabytes. A goods photo needs a few megapixels; sixteen (64 MiB decoded)
// leave room for a camera's full frame.
constexpr std::uint64_t kMaxPicturePixels = std::uint64_t{16} * 1024 * 1024;
constexpr std::uint32_t kMaxPictureSide = 16384;
constexpr int kMaxRedirects = 10;
constexpr gsize kReadChunk = gsize{64} * 1024;

bool is_redirect(guint status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The address the page asked for: the "url" parameter of the query.
GUriPtr requested_address(const char* picture_uri) {
  GUriPtr uri(g_uri_parse(picture_uri, G_URI_FLAGS_ENCODED_QUERY, nullptr));
  const char* query = uri ? g_uri_get_query(uri.get()) : nullptr;
  if (!query) return nullptr;
  GHolder<GHashTable, g_hash_table_unref> params(g_uri_parse_params(query, -1, "&", G_URI_PARAMS_NONE, nullptr));
  const char* url = params ? static_cast<const char*>(g_hash_table_lookup(params.get(), "url")) : nullptr;
  return GUriPtr(url ? g_uri_parse(url, kHttpUriFlags, nullptr) : nullptr);
}

// Why a picture of this size is not handed to the engine, or none. A size
// the header does not tell is refused too: the picture would be decoded blind.
std::optional<std::string> pixel_refusal(std::optional<PixelSize> size) {
  if (!size) return "its pixel size cannot be read from its header";
  if (size->width > kMaxPictureSide || size->height > kMaxPictureSide ||
      std::uint64_t{size->width} * size->height > kMaxPicturePixels) {
    return "it has " + std::to_string(size->width) + " x " + std::to_string(size->height) +
           " pixels, above the bound of " + std::to_string(kMaxPicturePixels) + " pixels and " +
           std::to_string(kMaxPictureSide) + " a side";
  }
  return std::nullopt;
}

}  // namespace

struct PicturePlugin::State {
  // One picture on its way to the engine; the callbacks of GIO and the timer
  // each hold it until they have run.
  struct Load {
    State* owner = nullptr;
    GObjectPtr<WebKitURISchemeRequest> request;
    GUriPtr uri;
    GObjectPtr<GCancellable> cancellable{g_cancellable_new()};
    GObjectPtr<SoupMessage> message;
    GObjectPtr<GInputStream> body;
    std::vector<std::uint8_t> received;
    guint timer = 0;
    int redirects = 0;
    bool finished = false;

    ~Load() { stop_timer(); }
    void stop_timer() {
      if (timer) g_source_remove(timer);
      timer = 0;
    }
  };
  using LoadPtr = std::shared_ptr<Load>;

  PictureOptions options;
  GObjectPtr<SoupSession> session;

  explicit State(PictureOptions o) : options(std::move(o)) {}

  static gpointer hold(const LoadPtr& load) { return give_to_glib(std::make_unique<LoadPtr>(load)); }
  static LoadPtr take(gpointer data) {
    std::unique_ptr<LoadPtr> held(static_cast<LoadPtr*>(data));
    return *held;
  }

  static void give_up(const LoadPtr& load, const std::string& why) {
    if (load->finished) return;
    load->finished = true;
    load->stop_timer();
    g_cancellable_cancel(load->cancellable.get());
    load->received = {};
    GErrorPtr error(g_error_new(G_IO_ERROR, G_IO_ERROR_FAILED, "%s", why.c_str()));
    webkit_uri_scheme_request_finish_error(load->request.get(), error.get());
  }

  static void answer(const LoadPtr& load) {
    // Only a raster image goes to the engine, whatever its host called it:
    // the scheme must never serve something the engine would run, such as
    // a page or an SVG with scripts.
    const auto type = raster_image_type(load->received);
    if (!type) return give_up(load, "the answer is not a raster image");
    // Refused before the engine sees a byte of it: the engine would decode
    // the whole picture as soon as it is shown.
    if (const auto refusal = pixel_refusal(declared_pixel_size(load->received))) {
      g_warning("a picture from %s was refused: %s", g_uri_get_host(load->uri.get()), refusal->c_str());
      return give_up(load, *refusal);
    }
    load->finished = true;
    load->stop_timer();
    const auto size = static_cast<gint64>(load->received.size());
    GBytesPtr bytes(g_bytes_new(load->received.data(), load->received.size()));
    load->received = {};
    GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
    GObjectPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), size));
    webkit_uri_scheme_response_set_content_type(response.get(), std::string(*type).c_str());
    webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
    webkit_uri_scheme_request_finish_with_response(load->request.get(), response.get());
  }

  void start(WebKitURISchemeRequest* request) {
    auto load = std::make_shared<Load>();
    load->owner = this;
    load->request.reset(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)));
    load->uri = requested_address(webkit_uri_scheme_request_get_uri(request));
    if (!is_plain_https(load->uri.get())) return give_up(load, "only an https address without a user part is loaded");
    load->timer = g_timeout_add_seconds_full(
        G_PRIORITY_DEFAULT, kPictureTimeLimitSeconds,
        [](gpointer data) -> gboolean {
          const LoadPtr& held = *static_cast<LoadPtr*>(data);
          held->timer = 0;
          give_up(held, "the picture did not arrive within " + std::to_string(kPictureTimeLimitSeconds) + " s");
          return G_SOURCE_REMOVE;
        },
        hold(load), &free_owned<LoadPtr>);
    send(load);
  }

  void send(const LoadPtr& load) {
    load->message.reset(soup_message_new_from_uri("GET", load->uri.get()));
    // Redirects are followed here, so that each target is checked first.
    soup_message_add_flags(load->message.get(), SOUP_MESSAGE_NO_REDIRECT);
    soup_session_send_async(session.get(), load->message.get(), G_PRIORITY_DEFAULT, load->cancellable.get(),
                            &State::on_sent, hold(load));
  }

  static void on_sent(GObject* source, GAsyncResult* result, gpointer data) {
    LoadPtr load = take(data);
    GError* raw = nullptr;
    GObjectPtr<GInputStream> stream(soup_session_send_finish(SOUP_SESSION(source), result, &raw));
    GErrorPtr error(raw);
    if (load->finished) return;
    if (!stream) return give_up(load, error ? error->message : "the request failed");
    const guint status = soup_message_get_status(load->message.get());
    SoupMessageHeaders* headers = soup_message_get_response_headers(load->message.get());
    if (is_redirect(status)) {
      const char* location = soup_message_headers_get_one(headers, "Location");
      GUriPtr next(location ? g_uri_parse_relative(load->uri.get(), location, kHttpUriFlags, nullptr) : nullptr);
      if (!is_plain_https(next.get())) return give_up(load, "a redirect leaves https or carries a user part");
      if (++load->redirects > kMaxRedirects) return give_up(load, "too many redirects");
      load->uri = std::move(next);
      return load->owner->send(load);
    }
    if (!SOUP_STATUS_IS_SUCCESSFUL(status))
      return give_up(load, "the picture's host answered " + std::to_string(status));
    if (soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH &&
        soup_message_headers_get_content_length(headers) > static_cast<goffset>(kMaxPictureBytes)) {
      return give_up(load, "the picture is larger than " + std::to_string(kMaxPictureBytes) + " bytes");
    }
    load->body = std::move(stream);
    read_next_chunk(load);
  }

  static void read_next_chunk(const LoadPtr& load) {
    g_input_stream_read_bytes_async(load->body.get(), kReadChunk, G_PRIORITY_DEFAULT, load->cancellable.get(),
                                    &State::on_chunk, hold(load));
  }

  static void on_chunk(GObject* source, GAsyncResult* result, gpointer data) {
    LoadPtr load = take(data);
    GError* raw = nullptr;
    GBytesPtr chunk(g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, &raw));
    GErrorPtr error(raw);
    if (load->finished) return;
    if (!chunk) return give_up(load, error ? error->message : "the picture could not be read");
    gsize size = 0;
    const auto* bytes = static_cast<const std::uint8_t*>(g_bytes_get_data(chunk.get(), &size));
    if (size == 0) return answer(load);
    if (load->received.size() + size > kMaxPictureBytes) {
      return give_up(load, "the picture is larger than " + std::to_string(kMaxPictureBytes) + " bytes");
    }
    load->received.insert(load->received.end(), bytes, bytes + size);
    read_next_chunk(load);
  }
};

PicturePlugin::PicturePlugin(PictureOptions options) : state_(std::make_unique<State>(std::move(options))) {}

PicturePlugin::~PicturePlugin() = default;

Result<void> PicturePlugin::setup(Shell&) {
  State& s = *state_;
  // No cookie jar and no authentication manager: a picture's host never
  // learns who the worker is, and a 401 is never answered with credentials.
  s.session.reset(soup_session_new());
  soup_session_remove_feature_by_type(s.session.get(), SOUP_TYPE_AUTH_MANAGER);
  return trust_test_authorities(s.session.get(), s.options.ca_file);
}

void PicturePlugin::on_web_context(WebKitWebContext* context) {
  const std::string scheme(kPictureScheme);
  webkit_web_context_register_uri_scheme(
      context, scheme.c_str(),
      [](WebKitURISchemeRequest* request, gpointer data) { static_cast<State*>(data)->start(request); }, state_.get(),
      nullptr);
  // A secure scheme: the application's own page, itself on a secure scheme,
  // shows its pictures without a mixed-content refusal.
  webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(context),
                                                        scheme.c_str());
}

}  // namespace varnoket::shell
