/*
 * Copies the stored cookies into a live jar and writes the whole jar back after it changes. open()
 * prepares the folder and the file before the constructor reads them. From then on the jar's
 * "changed" signal leads to schedule_write(), which queues one idle write, and flush() carries out
 * a queued write at once.
 */
#include "shell/gtk/plugins/cookie_jar.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "common/unique_fd.hpp"
#include "shell/atomic_file.hpp"

namespace varnoket::shell {

Result<std::unique_ptr<PersistentCookieJar>> PersistentCookieJar::open(const std::filesystem::path& file) {
  if (auto dir = make_private_dir(file.parent_path()); !dir) return fail(dir.error());
  // Without O_TRUNC the cookies already in the file survive, and O_NOFOLLOW makes a symbolic link
  // under this name an error.
  UniqueFd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR));
  if (!fd) return fail("cannot open the cookie file " + file.string() + ": " + std::strerror(errno));
  // The mode passed to open() counts only when the file is created, so an existing one is brought
  // to owner-only here.
  if (::fchmod(fd.get(), S_IRUSR | S_IWUSR) != 0)
    return fail("cannot set the permissions of the cookie file " + file.string());
  return std::make_unique<PersistentCookieJar>(file);
}

PersistentCookieJar::PersistentCookieJar(std::filesystem::path file)
    : file_(std::move(file)), jar_(soup_cookie_jar_new()) {
  // libsoup reads its own format; a read-only text jar never writes, but it
  // announces no changes either, so the live jar is a plain one.
  {
    GObjectPtr<SoupCookieJar> stored(soup_cookie_jar_text_new(file_.c_str(), TRUE));
    GSListPtr cookies(soup_cookie_jar_all_cookies(stored.get()));
    // soup_cookie_jar_add_cookie takes over each cookie, so the list must not free its elements
    // afterwards.
    for (GSList* c = cookies.get(); c; c = c->next)
      soup_cookie_jar_add_cookie(jar_.get(), static_cast<SoupCookie*>(c->data));
  }
  // Connected after the loading loop, so that reading the file does not schedule a write of what
  // was just read.
  g_signal_connect_swapped(jar_.get(), "changed",
                           G_CALLBACK(+[](PersistentCookieJar* self) { self->schedule_write(); }), this);
}

PersistentCookieJar::~PersistentCookieJar() {
  // A queued idle callback holds a bare pointer to this object; flush() removes it before the
  // object goes.
  flush();
  g_signal_handlers_disconnect_by_data(jar_.get(), this);
}

void PersistentCookieJar::schedule_write() {
  // One write for all the cookies of one response.
  if (pending_) return;
  pending_ = g_idle_add(
      [](gpointer data) -> gboolean {
        auto* self = static_cast<PersistentCookieJar*>(data);
        // Cleared first, since this source ends on return and the next change must be able to
        // queue a new one.
        self->pending_ = 0;
        if (auto r = self->write(); !r) g_warning("%s", r.error().c_str());
        return G_SOURCE_REMOVE;
      },
      this);
}

void PersistentCookieJar::flush() {
  if (!pending_) return;
  g_source_remove(pending_);
  pending_ = 0;
  if (auto r = write(); !r) g_warning("%s", r.error().c_str());
}

Result<void> PersistentCookieJar::write() {
  // libsoup renders its own format into a private scratch file; the jar
  // file itself is then replaced in one step.
  std::string scratch = (file_.parent_path() / ".cookies-render.XXXXXX").string();
  if (!UniqueFd(g_mkstemp_full(scratch.data(), O_RDWR | O_CLOEXEC, S_IRUSR | S_IWUSR))) {
    return fail("cannot save the cookies: " + std::string(std::strerror(errno)));
  }
  {
    // Opened for writing, a text jar saves itself on each change, so the scratch file is complete
    // once the loop is done.
    GObjectPtr<SoupCookieJar> out(soup_cookie_jar_text_new(scratch.c_str(), FALSE));
    GSListPtr cookies(soup_cookie_jar_all_cookies(jar_.get()));
    for (GSList* c = cookies.get(); c; c = c->next)
      soup_cookie_jar_add_cookie(out.get(), static_cast<SoupCookie*>(c->data));
  }
  std::ifstream in(scratch, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  ::unlink(scratch.c_str());
  auto written = write_file_atomically(file_, text.str());
  if (!written) return fail("cannot save the cookies: " + written.error());
  return {};
}

}  // namespace varnoket::shell
