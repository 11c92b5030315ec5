#pragma once
// The pixel size a raster image declares in its header, read before anything
// decodes it: what the engine sets aside for a decoded picture follows its
// pixels (four bytes each), not its file size, and a file of a few hundred
// kilobytes may declare a picture of gigabytes.

#include <cstdint>
#include <optional>
#include <span>

namespace varnoket::shell {

struct PixelSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

// The size of the picture a JPEG, PNG, GIF, WebP, BMP or AVIF image declares:
// the largest a decoder could be asked to fill (for a GIF the screen and every
// frame in it, for an AVIF the largest of its items and, in a sequence, of its
// tracks). None when the header is cut short, malformed, declares no size or
// an empty one, or the bytes are no such image.
std::optional<PixelSize> declared_pixel_size(std::span<const std::uint8_t> bytes);

}  // namespace varnoket::shell
