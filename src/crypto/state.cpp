/*
 * Keeps two process-wide optional values, each in a function-local static behind its own mutex, so
 * the folder can be read or replaced while a slow usage probe holds the other lock.
 */
#include "crypto/state.hpp"

#include <mutex>

namespace varnoket::crypto {
namespace {

std::mutex& dir_mutex() {
  static std::mutex m;
  return m;
}
std::optional<std::string>& dir_value() {
  static std::optional<std::string> v;
  return v;
}
std::mutex& usage_mutex() {
  static std::mutex m;
  return m;
}
std::optional<std::string>& usage_value() {
  static std::optional<std::string> v;
  return v;
}

}  // namespace

std::optional<std::string> crypto_dir_override() {
  std::lock_guard lock(dir_mutex());
  return dir_value();
}

void set_crypto_dir_override(std::optional<std::string> dir) {
  std::lock_guard lock(dir_mutex());
  dir_value() = std::move(dir);
}

std::string signing_tool_usage(const std::function<std::string()>& probe) {
  std::lock_guard lock(usage_mutex());
  // The probe runs under the lock, so concurrent first callers wait for one run, and a probe that
  // called back into these usage functions would deadlock. An empty answer is cached too.
  if (!usage_value()) usage_value() = probe();
  return *usage_value();
}

void forget_signing_tool_usage() {
  std::lock_guard lock(usage_mutex());
  usage_value().reset();
}

}  // namespace varnoket::crypto
