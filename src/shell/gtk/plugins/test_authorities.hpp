#pragma once
// Test runs trust a certificate authority of their own instead of the
// system's, for the shell's HTTP sessions.

#include <libsoup/soup.h>

#include <filesystem>

#include "common/result.hpp"

namespace varnoket::shell {

// Makes the session trust only the authorities in the file; nothing changes
// for an empty path.
Result<void> trust_test_authorities(SoupSession* session, const std::filesystem::path& ca_file);

}  // namespace varnoket::shell
