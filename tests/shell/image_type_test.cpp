/*
 * Runs raster_image_type on the opening bytes of several kinds of content and compares the media
 * type it returns, with nullopt for content that must not count as a raster image.
 */
#include "shell/image_type.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace varnoket::shell {
namespace {

std::vector<std::uint8_t> bytes(const std::string& text) { return {text.begin(), text.end()}; }

TEST(RasterImageType, TellsARasterImageByItsFirstBytes) {
  using namespace std::string_literals;
  struct Case {
    const char* name;
    std::string head;
    std::optional<std::string_view> type;
  };
  // The s suffix keeps zero bytes that would otherwise end a head early. The avif row splits its
  // literal because the f of "ftyp" is a hex digit and would join \x1C, and gives its length: 4 +
  // 8 = 12.
  const Case cases[] = {
      {"jpeg", "\xFF\xD8\xFF\xE0\x00\x10JFIF"s, "image/jpeg"},
      {"png", "\x89PNG\r\n\x1A\n\x00\x00"s, "image/png"},
      {"gif", "GIF89a\x01\x00"s, "image/gif"},
      {"webp", "RIFF\x24\x00\x00\x00WEBPVP8 "s, "image/webp"},
      {"bmp", "BM\x36\x00"s, "image/bmp"},
      {"avif",
       std::string("\x00\x00\x00\x1C"
                   "ftypavif",
                   12),
       "image/avif"},
      {"svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"><script>"s, std::nullopt},
      {"a page", "<!DOCTYPE html><html>"s, std::nullopt},
      {"riff that is no webp", "RIFF\x24\x00\x00\x00WAVEfmt "s, std::nullopt},
      {"a cut png", "\x89PN"s, std::nullopt},
      {"nothing", ""s, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(raster_image_type(bytes(c.head)), c.type) << c.name;
}

}  // namespace
}  // namespace varnoket::shell
