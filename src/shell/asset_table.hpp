#pragma once
// The web application's files, kept Brotli-compressed inside the program and
// decompressed on every request.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace varnoket::shell {

struct EmbeddedFile {
  std::string_view path;  // from the web root, with a leading "/"
  std::span<const std::uint8_t> compressed;
  std::size_t raw_size;
};

class AssetTable {
 public:
  constexpr AssetTable(const EmbeddedFile* files, std::size_t count) : files_(files, count) {}

  // Exact lookup; the table is sorted by path.
  const EmbeddedFile* find(std::string_view path) const;
  std::span<const EmbeddedFile> files() const { return files_; }

 private:
  std::span<const EmbeddedFile> files_;
};

struct ServedFile {
  std::string path;  // the entry that answered, after fallbacks
  std::vector<std::uint8_t> bytes;
  std::string content_type;
};

// Percent-decodes a URL path; invalid UTF-8 in the result becomes U+FFFD.
std::string percent_decode_path(std::string_view path);

// Resolves a request path as the web view asks for it: a trailing "/" and the
// percent-encoding are removed, an empty path is "index.html", and a missing
// file falls back to path + ".html", path + "/index.html", then "index.html".
const EmbeddedFile* resolve_asset(const AssetTable& table, std::string_view request_path);

std::optional<std::vector<std::uint8_t>> decompress(const EmbeddedFile& file);

std::string content_type_for(std::string_view path);

// resolve_asset + decompress + content type; nothing when no entry answers
// or the stored bytes are damaged.
std::optional<ServedFile> serve_asset(const AssetTable& table, std::string_view request_path);

}  // namespace varnoket::shell
