/*
 * Answers a request path with a file from the embedded table. serve_asset runs the chain:
 * resolve_asset decodes the path and tries candidate names in the table, decompress unpacks the
 * entry found, and content_type_for names its type. The table itself is only read, and each answer
 * owns its own bytes.
 */
#include "shell/asset_table.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <array>

#include "common/utf8.hpp"

namespace varnoket::shell {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

}  // namespace

const EmbeddedFile* AssetTable::find(std::string_view path) const {
  // Binary search: an entry out of byte order in the table may not be found.
  auto it = std::lower_bound(files_.begin(), files_.end(), path,
                             [](const EmbeddedFile& f, std::string_view p) { return f.path < p; });
  if (it == files_.end() || it->path != path) return nullptr;
  return &*it;
}

std::string percent_decode_path(std::string_view path) {
  std::string raw;
  raw.reserve(path.size());
  for (std::size_t i = 0; i < path.size(); ++i) {
    // "%41" becomes 4 * 16 + 1 = 65, "A". A "%" without two hex digits after it stays as it is.
    // Decoding is a single pass, so "%2541" ends as "%41".
    if (path[i] == '%' && i + 2 < path.size()) {
      int hi = hex_value(path[i + 1]), lo = hex_value(path[i + 2]);
      if (hi >= 0 && lo >= 0) {
        raw += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    raw += path[i];
  }
  return lossy_utf8(raw);
}

const EmbeddedFile* resolve_asset(const AssetTable& table, std::string_view request_path) {
  std::string_view p = request_path;
  // Done before decoding, so an encoded slash at the end ("%2F") is not stripped.
  if (!p.empty() && p.back() == '/') p.remove_suffix(1);
  std::string path = percent_decode_path(p);
  if (path.empty()) {
    path = "index.html";
  } else if (path.front() == '/') {
    path.erase(0, 1);
  }
  const std::string key = "/" + path;
  // "/docs/" tries "/docs", "/docs.html", "/docs/index.html" and "/index.html" in turn. An unknown
  // path thus gets the start page, and null comes back only when that is absent too.
  for (const std::string& candidate : {key, key + ".html", key + "/index.html", std::string("/index.html")}) {
    if (const EmbeddedFile* f = table.find(candidate)) return f;
  }
  return nullptr;
}

std::optional<std::vector<std::uint8_t>> decompress(const EmbeddedFile& file) {
  std::vector<std::uint8_t> out(file.raw_size);
  std::size_t size = out.size();
  // size goes in as the buffer's capacity and comes back as the bytes written, so raw_size must be
  // the exact unpacked length: a larger or smaller result is refused.
  auto result = BrotliDecoderDecompress(file.compressed.size(), file.compressed.data(), &size, out.data());
  if (result != BROTLI_DECODER_RESULT_SUCCESS || size != file.raw_size) return std::nullopt;
  return out;
}

std::string content_type_for(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 14> kTypes{{
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".png", "image/png"},
      {".mp3", "audio/mpeg"},
      {".svg", "image/svg+xml"},
      {".json", "application/json"},
      {".ico", "image/x-icon"},
      {".jpg", "image/jpeg"},
      {".webp", "image/webp"},
      {".woff2", "font/woff2"},
      {".wasm", "application/wasm"},
      {".txt", "text/plain; charset=utf-8"},
  }};
  for (const auto& [ext, type] : kTypes)
    if (ends_with(path, ext)) return std::string(type);
  return "application/octet-stream";
}

std::optional<ServedFile> serve_asset(const AssetTable& table, std::string_view request_path) {
  const EmbeddedFile* f = resolve_asset(table, request_path);
  if (!f) return std::nullopt;
  auto bytes = decompress(*f);
  if (!bytes) return std::nullopt;
  // Path and type come from the entry, not the request: a fallback to "/index.html" is then served
  // as HTML whatever was asked for.
  return ServedFile{std::string(f->path), std::move(*bytes), content_type_for(f->path)};
}

}  // namespace varnoket::shell
