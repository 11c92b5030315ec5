/*
 * Compresses small files with Brotli into an in-memory table and asks serve_asset for request
 * paths against it, comparing the path, content type and unpacked bytes that come back. TestTable
 * owns the strings and buffers that its entries are built from, so it has to outlive the tables
 * made from it. Separate cases cover a table without an index page, a wrong stored size, and
 * percent decoding alone.
 */
#include "shell/asset_table.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <deque>
#include <map>

namespace varnoket::shell {
namespace {

// Builds a real compressed table, as the build does for the web files.
class TestTable {
 public:
  explicit TestTable(const std::map<std::string, std::string>& files) {
    for (const auto& [path, raw] : files) {
      // The buffer starts at Brotli's upper bound for this input. size goes in as the capacity and
      // comes out as the bytes written, so the resize below trims the unused tail.
      std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(raw.size()) + 16);
      std::size_t size = out.size();
      BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, raw.size(),
                            reinterpret_cast<const std::uint8_t*>(raw.data()), &size, out.data());
      out.resize(size);
      // A deque leaves its elements in place on push_back, so an entry may refer to the strings
      // and buffers of earlier rounds. The map hands files over in byte order of their paths.
      paths_.push_back(path);
      data_.push_back(std::move(out));
      entries_.push_back({paths_.back(), data_.back(), raw.size()});
    }
  }
  AssetTable table() const { return AssetTable(entries_.data(), entries_.size()); }
  std::vector<EmbeddedFile>& entries() { return entries_; }

 private:
  std::deque<std::string> paths_;
  std::deque<std::vector<std::uint8_t>> data_;
  std::vector<EmbeddedFile> entries_;
};

const std::map<std::string, std::string> kFiles = {
    {"/about.html", "about"},
    {"/assets/favicon.png", "\x89PNG"},
    {"/assets/index-468mmxlJ.js", "console.log(1)"},
    {"/assets/sounds/errorSound.mp3", "ID3"},
    {"/assets/звук.mp3", "sound"},
    {"/docs/index.html", "docs"},
    {"/index.html", "<!doctype html>"},
    {"/\xEF\xBF\xBD.txt", "replacement"},
};

TEST(ServeAsset, ResolvesPathsWithTheFallbacks) {
  TestTable t(kFiles);
  // "/about" has no entry of its own and reaches "/about.html", while "/docs" reaches its folder's
  // index. A missing script still gets "/index.html" as HTML, and the broken escape "/%zz" ends
  // there too.
  struct {
    const char* request;
    const char* path;
    const char* type;
  } cases[] = {
      {"/", "/index.html", "text/html; charset=utf-8"},
      {"", "/index.html", "text/html; charset=utf-8"},
      {"/assets/favicon.png", "/assets/favicon.png", "image/png"},
      {"/assets/favicon.png/", "/assets/favicon.png", "image/png"},
      {"/assets/index-468mmxlJ.js", "/assets/index-468mmxlJ.js", "text/javascript; charset=utf-8"},
      {"/assets/sounds/errorSound.mp3", "/assets/sounds/errorSound.mp3", "audio/mpeg"},
      {"/about", "/about.html", "text/html; charset=utf-8"},
      {"/docs", "/docs/index.html", "text/html; charset=utf-8"},
      {"/docs/", "/docs/index.html", "text/html; charset=utf-8"},
      {"/settings", "/index.html", "text/html; charset=utf-8"},
      {"/assets/missing.js", "/index.html", "text/html; charset=utf-8"},
      {"/assets/%D0%B7%D0%B2%D1%83%D0%BA.mp3", "/assets/звук.mp3", "audio/mpeg"},
      {"/%FF.txt", "/\xEF\xBF\xBD.txt", "text/plain; charset=utf-8"},
      {"/%zz", "/index.html", "text/html; charset=utf-8"},
  };
  for (const auto& c : cases) {
    auto served = serve_asset(t.table(), c.request);
    ASSERT_TRUE(served.has_value()) << c.request;
    EXPECT_EQ(served->path, c.path) << c.request;
    EXPECT_EQ(served->content_type, c.type) << c.request;
    // Compares with the raw text, so serving has to undo the compression.
    EXPECT_EQ(std::string(served->bytes.begin(), served->bytes.end()), kFiles.at(c.path)) << c.request;
  }
}

TEST(ServeAsset, NothingAnswersWithoutIndexOrWithDamagedBytes) {
  TestTable no_index(std::map<std::string, std::string>{{"/a.js", "a"}});
  EXPECT_FALSE(serve_asset(no_index.table(), "/missing").has_value());

  TestTable damaged(std::map<std::string, std::string>{{"/index.html", "<!doctype html>"}});
  // The text unpacks to 15 bytes but the entry now claims 16, and the mismatch must give no
  // answer.
  damaged.entries()[0].raw_size += 1;
  EXPECT_FALSE(serve_asset(damaged.table(), "/").has_value());
}

TEST(PercentDecode, KeepsValidUtf8AndReplacesTheRest) {
  EXPECT_EQ(percent_decode_path("/a%20b"), "/a b");
  // C3 opens a two-byte sequence that "(" cannot continue, so C3 alone is replaced and "(" is
  // kept.
  EXPECT_EQ(percent_decode_path("/%C3%28"), "/\xEF\xBF\xBD(");
  // The two bytes of an unfinished three-byte sequence give one replacement character, not two.
  EXPECT_EQ(percent_decode_path("/%E2%82"), "/\xEF\xBF\xBD");
  EXPECT_EQ(percent_decode_path("/100%"), "/100%");
}

}  // namespace
}  // namespace varnoket::shell
