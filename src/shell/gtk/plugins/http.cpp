/*
 * Fetches over HTTP for the page in separate steps. A fetch checks its arguments and the scope and
 * opens a numbered request; later operations send it, read its body or cancel it by that id. A
 * request stays in the map until its body is delivered, it fails or it is cancelled, while each
 * asynchronous operation holds a reference of its own. The reply of the step under way sits in the
 * request and is moved out when answered, so a late callback finds nobody left to answer. All
 * requests share one session and its cookies.
 */
#include "shell/gtk/plugins/http.hpp"

#include <libsoup/soup.h>

#include <map>
#include <nlohmann/json.hpp>

#include "shell/app_dirs.hpp"
#include "shell/gtk/plugins/cookie_jar.hpp"
#include "shell/gtk/plugins/test_authorities.hpp"
#include "shell/plugin_args.hpp"
#include "shell/url_scope.hpp"

namespace varnoket::shell {
namespace {

// Counted per request over all its hops: the 20th redirect is still followed, the 21st ends the
// request with an error.
constexpr int kMaxRedirects = 20;
// No answer the page asks for (a label, a small file of the service) comes
// near this; a larger one is refused as it arrives instead of being held.
constexpr gsize kMaxBodyBytes = gsize{20} * 1024 * 1024;
constexpr gsize kReadChunk = gsize{64} * 1024;

std::string body_too_large_text(gsize limit) {
  return "the response body is larger than " + std::to_string(limit) + " bytes";
}

std::string uri_text(GUri* uri) {
  GCharPtr text(g_uri_to_string(uri));
  return text ? text.get() : "";
}

// Other 3xx answers, such as 304, are not followed and reach the page as ordinary responses.
bool is_redirect(guint status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace

struct HttpPlugin::State {
  struct Request {
    State* owner = nullptr;
    std::int64_t id = 0;
    GUriPtr uri;
    guint connect_timeout_ms = 0;
    gsize max_bytes = kMaxBodyBytes;
    // One cancellable serves every hop and every body read. It is never reset, so once cancelled
    // the request cannot go on.
    GObjectPtr<GCancellable> cancellable{g_cancellable_new()};
    GObjectPtr<SoupMessage> message;
    GObjectPtr<GInputStream> body;
    std::vector<std::uint8_t> received;
    // The reply of the step under way, a send or a body read; empty between steps.
    std::shared_ptr<Reply> waiting;
    guint timer = 0;
    bool timed_out = false;
    bool sent = false;
    int redirects = 0;

    // The timer's callback holds a bare pointer to the request, so the timer must not outlive it.
    ~Request() { stop_timer(); }
    void stop_timer() {
      if (timer) g_source_remove(timer);
      timer = 0;
    }
  };
  using RequestPtr = std::shared_ptr<Request>;

  // Must stay declared before scope, which the constructor builds from options.hosts after the
  // parameter has been moved into this member.
  HttpOptions options;
  HttpScope scope;
  std::unique_ptr<PersistentCookieJar> cookies;
  GObjectPtr<SoupSession> session;
  std::map<std::int64_t, RequestPtr> requests;
  std::int64_t next_id = 1;

  explicit State(HttpOptions o) : options(std::move(o)), scope(options.hosts) {}

  // A callback of GIO owns one reference to its request, so a request that
  // the page cancels stays alive until its operation has finished.
  static gpointer hold(const RequestPtr& r) { return give_to_glib(std::make_unique<RequestPtr>(r)); }
  // Ends the reference given out by hold() and returns a copy, so it must be called exactly once
  // for each operation.
  static RequestPtr take(gpointer data) {
    std::unique_ptr<RequestPtr> held(static_cast<RequestPtr*>(data));
    return *held;
  }

  // The caller needs a reference of its own, because the erase may drop the map's last one while r
  // is still in use. A second call for the same request, as when a cancelled operation reports
  // back, finds no waiting reply and does nothing.
  void finish_with_error(const RequestPtr& r, const std::string& text) {
    requests.erase(r->id);
    if (auto reply = std::move(r->waiting)) reply->error(text);
  }

  void fetch(const PluginArgs& args, const std::shared_ptr<Reply>& reply) {
    auto url = args.text("url");
    if (!url) return reply->error(url.error());
    std::string method = "GET";
    if (args.has("method")) {
      auto m = args.text("method");
      if (!m) return reply->error(m.error());
      method = *m;
    }
    if (method != "GET") return reply->error("the method " + method + " is not supported");
    // Zero, also the value when the argument is absent, means no limit on connecting. The upper
    // bound below keeps the later cast to guint from overflowing.
    std::int64_t timeout_ms = 0;
    if (args.has("connectTimeout")) {
      auto t = args.integer("connectTimeout");
      if (!t || *t < 0 || *t > G_MAXUINT)
        return reply->error("the argument connectTimeout must be a whole number of ms");
      timeout_ms = *t;
    }
    // A small text (a token, a version file) has a limit of its own, so
    // that a body past it is given up at once instead of 20 MB later.
    gsize max_bytes = kMaxBodyBytes;
    // A caller can only lower the limit: 20971520 is the highest value accepted and 20971521 is
    // refused.
    if (args.has("maxBytes")) {
      auto m = args.integer("maxBytes");
      if (!m || *m < 1 || *m > static_cast<std::int64_t>(kMaxBodyBytes))
        return reply->error("the argument maxBytes must be a whole number from 1 to " + std::to_string(kMaxBodyBytes));
      max_bytes = static_cast<gsize>(*m);
    }
    GUriPtr uri(g_uri_parse(url->c_str(), kHttpUriFlags, nullptr));
    if (!scope.allows(uri.get())) return reply->error(http_scope_refusal(*url));
    auto r = std::make_shared<Request>();
    r->owner = this;
    r->id = next_id++;
    r->uri = std::move(uri);
    r->connect_timeout_ms = static_cast<guint>(timeout_ms);
    r->max_bytes = max_bytes;
    requests[r->id] = r;
    // Nothing has gone over the network yet; the page gets the id to send, read or cancel with.
    reply->value_json(std::to_string(r->id));
  }

  // Answers the reply itself when it returns null, so the caller must then return without
  // answering again.
  RequestPtr find(const PluginArgs& args, const std::shared_ptr<Reply>& reply) {
    auto id = args.integer("rid");
    if (!id) {
      reply->error(id.error());
      return nullptr;
    }
    auto it = requests.find(*id);
    if (it == requests.end()) {
      reply->error("no request is open under the id " + std::to_string(*id));
      return nullptr;
    }
    return it->second;
  }

  void send(const RequestPtr& r, const std::shared_ptr<Reply>& reply) {
    if (r->sent) return reply->error("the request was already sent");
    // Stays set for the life of the request; redirects go round this check by calling send_once()
    // directly.
    r->sent = true;
    r->waiting = reply;
    send_once(r);
  }

  // Runs once per hop with a fresh message. The connection timer starts anew each time, so with a
  // limit of 5000 ms and one redirect each of the two connections may take up to 5 s.
  void send_once(const RequestPtr& r) {
    r->message.reset(soup_message_new_from_uri("GET", r->uri.get()));
    // Redirects are followed here, so that each target is checked first.
    soup_message_add_flags(r->message.get(), SOUP_MESSAGE_NO_REDIRECT);
    if (r->connect_timeout_ms > 0) {
      // Once the request is written the connection stands; only the wait for
      // it is limited.
      g_signal_connect_swapped(r->message.get(), "wrote-headers", G_CALLBACK(+[](Request* req) { req->stop_timer(); }),
                               r.get());
      r->timer = g_timeout_add(
          r->connect_timeout_ms,
          [](gpointer data) -> gboolean {
            auto* req = static_cast<Request*>(data);
            // The source ends on return, so its id is forgotten before stop_timer() could try to
            // remove it again.
            req->timer = 0;
            // Set before the cancel, so that on_sent() can tell a timeout from a cancel by the
            // page and word the error accordingly.
            req->timed_out = true;
            g_cancellable_cancel(req->cancellable.get());
            return G_SOURCE_REMOVE;
          },
          r.get());
    }
    soup_session_send_async(session.get(), r->message.get(), G_PRIORITY_DEFAULT, r->cancellable.get(), &State::on_sent,
                            hold(r));
  }

  static void on_sent(GObject* source, GAsyncResult* result, gpointer data) {
    RequestPtr r = take(data);
    State* self = r->owner;
    // A send that fails before its headers are written leaves the timer running, and a redirect
    // would start a second one over it.
    r->stop_timer();
    GError* raw = nullptr;
    GObjectPtr<GInputStream> stream(soup_session_send_finish(SOUP_SESSION(source), result, &raw));
    GErrorPtr error(raw);
    if (!stream) {
      if (r->timed_out) {
        return self->finish_with_error(r, "the connection to " + std::string(g_uri_get_host(r->uri.get())) +
                                              " was not made within " + std::to_string(r->connect_timeout_ms) + " ms");
      }
      return self->finish_with_error(r, error ? error->message : "the request failed");
    }
    const guint status = soup_message_get_status(r->message.get());
    const char* location =
        soup_message_headers_get_one(soup_message_get_response_headers(r->message.get()), "Location");
    // A redirect status without a Location header has nowhere to go and is handed to the page as
    // the answer.
    if (is_redirect(status) && location) {
      // Location may be relative: "/b" is resolved against the address of the current hop, which
      // is why r->uri moves along with each redirect.
      GUriPtr next(g_uri_parse_relative(r->uri.get(), location, kHttpUriFlags, nullptr));
      if (!self->scope.allows(next.get())) {
        return self->finish_with_error(r, http_scope_refusal(next ? uri_text(next.get()) : location));
      }
      if (++r->redirects > kMaxRedirects) return self->finish_with_error(r, "too many redirects");
      r->uri = std::move(next);
      // The waiting reply stays in place and is answered by the last hop.
      return self->send_once(r);
    }
    r->body = std::move(stream);
    // The url is that of the last hop, not necessarily the one asked for. The reason phrase comes
    // from the server and may not be valid UTF-8, so bad bytes are replaced when the answer is
    // dumped.
    nlohmann::json answer = {
        {"status", status},
        {"statusText",
         soup_message_get_reason_phrase(r->message.get()) ? soup_message_get_reason_phrase(r->message.get()) : ""},
        {"url", uri_text(r->uri.get())}};
    if (auto reply = std::move(r->waiting))
      reply->value_json(answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  }

  void read_body(const RequestPtr& r, const std::shared_ptr<Reply>& reply) {
    // The stream exists only after on_sent() has accepted a final response. The check after it
    // keeps a second read from starting while one is pending.
    if (!r->body) return reply->error("the request has no response to read yet");
    if (r->waiting) return reply->error("the body is already being read");
    r->waiting = reply;
    SoupMessageHeaders* headers = soup_message_get_response_headers(r->message.get());
    // A declared length over the limit is refused before anything is read. Bodies without one,
    // such as chunked ones, are measured as they arrive in on_chunk().
    if (soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH &&
        soup_message_headers_get_content_length(headers) > static_cast<goffset>(r->max_bytes)) {
      return refuse_large_body(r);
    }
    read_next_chunk(r);
  }

  // Called again only from on_chunk(), because a GInputStream allows one outstanding operation at
  // a time.
  void read_next_chunk(const RequestPtr& r) {
    g_input_stream_read_bytes_async(r->body.get(), kReadChunk, G_PRIORITY_DEFAULT, r->cancellable.get(),
                                    &State::on_chunk, hold(r));
  }

  void refuse_large_body(const RequestPtr& r) {
    g_cancellable_cancel(r->cancellable.get());
    r->received = {};
    finish_with_error(r, body_too_large_text(r->max_bytes));
  }

  static void on_chunk(GObject* source, GAsyncResult* result, gpointer data) {
    RequestPtr r = take(data);
    State* self = r->owner;
    GError* raw = nullptr;
    GBytesPtr chunk(g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, &raw));
    GErrorPtr error(raw);
    // A read cancelled by the page also ends here; its reply has been answered by then, so this
    // error goes nowhere.
    if (!chunk) return self->finish_with_error(r, error ? error->message : "the body could not be read");
    gsize size = 0;
    const auto* bytes = static_cast<const std::uint8_t*>(g_bytes_get_data(chunk.get(), &size));
    // An empty chunk is the end of the stream, so an empty response gives an empty body and not an
    // error. The id is gone from the map before the page gets the bytes.
    if (size == 0) {
      const std::vector<std::uint8_t> body = std::move(r->received);
      self->requests.erase(r->id);
      if (auto reply = std::move(r->waiting)) reply->bytes(body);
      return;
    }
    // Checked before the chunk is stored: with a limit of 100000, 65536 bytes held and 40000 more
    // make 105536 and are refused, while exactly 100000 would pass.
    if (r->received.size() + size > r->max_bytes) {
      return self->refuse_large_body(r);
    }
    r->received.insert(r->received.end(), bytes, bytes + size);
    self->read_next_chunk(r);
  }

  // Two replies may be answered: the step still waiting gets the error, then the cancel itself
  // gets null. A request that was never sent has no waiting step and is just removed.
  void cancel(const RequestPtr& r, const std::shared_ptr<Reply>& reply) {
    g_cancellable_cancel(r->cancellable.get());
    finish_with_error(r, "the request was cancelled");
    reply->value_json("null");
  }
};

HttpPlugin::HttpPlugin(HttpOptions options) : state_(std::make_unique<State>(std::move(options))) {}

HttpPlugin::~HttpPlugin() = default;

Result<void> HttpPlugin::setup(Shell& shell) {
  State& s = *state_;
  if (s.options.cookie_file.empty()) s.options.cookie_file = app_cache_dir(shell.context().identifier) / ".cookies";
  s.session.reset(soup_session_new());
  // The jar lives in the cache folder: disposable data, not worth refusing
  // to start over. Without it the cookies last as long as the process.
  if (auto jar = PersistentCookieJar::open(s.options.cookie_file)) {
    s.cookies = std::move(jar).value();
    soup_session_add_feature(s.session.get(), SOUP_SESSION_FEATURE(s.cookies->jar()));
  } else {
    g_warning("%s; the downloads run without a kept cookie jar", jar.error().c_str());
    // The session takes its own reference to the jar, so the local one may end with this block.
    GObjectPtr<SoupCookieJar> in_memory(soup_cookie_jar_new());
    soup_session_add_feature(s.session.get(), SOUP_SESSION_FEATURE(in_memory.get()));
  }
  return trust_test_authorities(s.session.get(), s.options.ca_file);
}

void HttpPlugin::handle(std::string_view operation, const std::string& args_json, const std::shared_ptr<Reply>& reply) {
  State& s = *state_;
  auto args = PluginArgs::parse(args_json);
  if (!args) return reply->error(args.error());
  // The session is created in setup(), so a call before it is refused here.
  if (!s.session) return reply->error("the HTTP client is not running");
  if (operation == "fetch") return s.fetch(*args, reply);
  if (operation != "fetch_send" && operation != "fetch_read_body" && operation != "fetch_cancel")
    return Plugin::handle(operation, args_json, reply);
  auto r = s.find(*args, reply);
  if (!r) return;
  if (operation == "fetch_send") return s.send(r, reply);
  if (operation == "fetch_read_body") return s.read_body(r, reply);
  s.cancel(r, reply);
}

void HttpPlugin::on_exit() {
  // A change still queued for an idle moment is written now, since the main loop may not run
  // again. With the in-memory jar there is nothing to save.
  if (state_->cookies) state_->cookies->flush();
}

}  // namespace varnoket::shell
