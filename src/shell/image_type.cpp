/*
 * Tells a raster image's media type by comparing its leading bytes with known signatures; nothing
 * after them is checked, so a match does not mean the image is whole.
 */
#include "shell/image_type.hpp"

namespace varnoket::shell {
namespace {

bool starts_with(std::span<const std::uint8_t> bytes, std::size_t at, std::string_view magic) {
  if (bytes.size() < at + magic.size()) return false;
  for (std::size_t i = 0; i < magic.size(); ++i) {
    if (bytes[at + i] != static_cast<std::uint8_t>(magic[i])) return false;
  }
  return true;
}

}  // namespace

std::optional<std::string_view> raster_image_type(std::span<const std::uint8_t> bytes) {
  using namespace std::string_view_literals;
  if (starts_with(bytes, 0, "\xFF\xD8\xFF"sv)) return "image/jpeg";
  if (starts_with(bytes, 0, "\x89PNG\r\n\x1A\n"sv)) return "image/png";
  if (starts_with(bytes, 0, "GIF87a"sv) || starts_with(bytes, 0, "GIF89a"sv)) return "image/gif";
  // Bytes 4 to 7 hold the RIFF size, which differs from file to file, so they are left out.
  if (starts_with(bytes, 0, "RIFF"sv) && starts_with(bytes, 8, "WEBP"sv)) return "image/webp";
  if (starts_with(bytes, 0, "BM"sv)) return "image/bmp";
  // The box's four-byte size comes first, so the comparison starts at offset 4.
  if (starts_with(bytes, 4, "ftypavif"sv) || starts_with(bytes, 4, "ftypavis"sv)) return "image/avif";
  return std::nullopt;
}

}  // namespace varnoket::shell
