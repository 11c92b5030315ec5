#pragma once
// What the signing commands share for the life of the process: the
// CryptoPro folder the user named (sent again by the page after each start,
// never stored) and the usage text of csptest, asked once.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace varnoket::crypto {

std::optional<std::string> crypto_dir_override();
void set_crypto_dir_override(std::optional<std::string> dir);

// The cached usage text, computed by `probe` on the first call.
std::string signing_tool_usage(const std::function<std::string()>& probe);
// Test hook: the next call probes again.
void forget_signing_tool_usage();

}  // namespace varnoket::crypto
