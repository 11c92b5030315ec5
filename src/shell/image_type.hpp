#pragma once
// What kind of raster image a body holds, told by its first bytes rather
// than by what its host declares: a picture the shell hands to the engine
// must be one, whatever the host calls it.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace varnoket::shell {

// The media type of a JPEG, PNG, GIF, WebP, BMP or AVIF image; none for
// anything else (an SVG or a page included).
std::optional<std::string_view> raster_image_type(std::span<const std::uint8_t> bytes);

}  // namespace varnoket::shell
