/*
 * Makes a libsoup session check certificates against one file of authorities, and reports an
 * unreadable file as a failure.
 */
#include "shell/gtk/plugins/test_authorities.hpp"

#include "shell/gtk/gobject.hpp"

namespace varnoket::shell {

Result<void> trust_test_authorities(SoupSession* session, const std::filesystem::path& ca_file) {
  if (ca_file.empty()) return {};
  GError* raw = nullptr;
  GObjectPtr<GTlsDatabase> db(g_tls_file_database_new(ca_file.c_str(), &raw));
  GErrorPtr error(raw);
  if (!db) return fail("cannot read the certificate authorities " + ca_file.string());
  // The session keeps its own reference, so db may go on return.
  soup_session_set_tls_database(session, db.get());
  return {};
}

}  // namespace varnoket::shell
