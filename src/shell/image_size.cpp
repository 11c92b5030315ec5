#include "shell/image_size.hpp"

#include <algorithm>
#include <string_view>

#include "shell/image_type.hpp"

namespace varnoket::shell {
namespace {

using Bytes = std::span<const std::uint8_t>;

// Every read goes through these: a length or an offset taken from the file
// is never trusted to stay inside it.
bool has(Bytes b, std::uint64_t at, std::uint64_t n) { return at <= b.size() && n <= b.size() - at; }

std::optional<std::uint32_t> be(Bytes b, std::uint64_t at, int n) {
  if (!has(b, at, n)) return std::nullopt;
  std::uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = (v << 8) | b[at + i];
  return v;
}

std::optional<std::uint32_t> le(Bytes b, std::uint64_t at, int n) {
  if (!has(b, at, n)) return std::nullopt;
  std::uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | b[at + i];
  return v;
}

bool tag_at(Bytes b, std::uint64_t at, std::string_view tag) {
  if (!has(b, at, tag.size())) return false;
  return std::equal(tag.begin(), tag.end(), b.begin() + at,
                    [](char c, std::uint8_t x) { return static_cast<std::uint8_t>(c) == x; });
}

std::optional<PixelSize> nonempty(std::optional<std::uint32_t> w, std::optional<std::uint32_t> h) {
  if (!w || !h || *w == 0 || *h == 0) return std::nullopt;
  return PixelSize{*w, *h};
}

std::optional<PixelSize> png_size(Bytes b) {
  // The header chunk comes first, right after the signature.
  if (!tag_at(b, 12, "IHDR")) return std::nullopt;
  return nonempty(be(b, 16, 4), be(b, 20, 4));
}

bool is_frame_header(std::uint8_t marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

std::optional<PixelSize> jpeg_size(Bytes b) {
  std::uint64_t at = 2;
  for (;;) {
    if (!has(b, at, 1) || b[at] != 0xFF) return std::nullopt;
    while (has(b, at, 1) && b[at] == 0xFF) ++at;  // fill bytes
    if (!has(b, at, 1)) return std::nullopt;
    const std::uint8_t marker = b[at++];
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;  // no length follows
    // The image data or its end before any frame header: no size to read.
    if (marker == 0xDA || marker == 0xD9) return std::nullopt;
    const auto length = be(b, at, 2);
    if (!length || *length < 2) return std::nullopt;
    if (is_frame_header(marker)) {
      if (*length < 8) return std::nullopt;
      // A height of 0 would be given after the first scan: unknown here.
      const auto height = be(b, at + 3, 2);
      return nonempty(be(b, at + 5, 2), height);
    }
    at += *length;
  }
}

std::optional<std::uint64_t> skip_sub_blocks(Bytes b, std::uint64_t at) {
  for (;;) {
    if (!has(b, at, 1)) return std::nullopt;
    const std::uint8_t n = b[at++];
    if (n == 0) return at;
    at += n;
  }
}

std::uint64_t color_table_bytes(std::uint8_t packed) { return (packed & 0x80) ? 3u * (2u << (packed & 0x07)) : 0u; }

std::optional<PixelSize> gif_size(Bytes b) {
  auto size = nonempty(le(b, 6, 2), le(b, 8, 2));
  if (!size || !has(b, 10, 1)) return std::nullopt;
  // A frame may reach past the screen, and a decoder then widens the
  // screen to it; the walk ends where a decoder's would, at the trailer, at
  // anything it does not know and at the end of the data.
  std::uint64_t at = 13 + color_table_bytes(b[10]);
  for (;;) {
    if (!has(b, at, 1)) return size;
    const std::uint8_t block = b[at++];
    if (block == 0x21) {
      const auto next = skip_sub_blocks(b, at + 1);
      if (!next) return size;
      at = *next;
    } else if (block == 0x2C) {
      const auto left = le(b, at, 2), top = le(b, at + 2, 2), w = le(b, at + 4, 2), h = le(b, at + 6, 2);
      if (!left || !top || !w || !h || !has(b, at + 8, 1)) return size;
      size->width = std::max(size->width, *left + *w);
      size->height = std::max(size->height, *top + *h);
      // The table, the code size, then the image data.
      const auto next = skip_sub_blocks(b, at + 9 + color_table_bytes(b[at + 8]) + 1);
      if (!next) return size;
      at = *next;
    } else {
      return size;
    }
  }
}

std::optional<PixelSize> webp_size(Bytes b) {
  constexpr std::uint64_t data = 20;  // after "RIFF", its size, "WEBP", the chunk's tag and size
  if (tag_at(b, 12, "VP8 ")) {
    if (!tag_at(b, data + 3, "\x9D\x01\x2A")) return std::nullopt;
    const auto w = le(b, data + 6, 2), h = le(b, data + 8, 2);
    if (!w || !h) return std::nullopt;
    return nonempty(*w & 0x3FFF, *h & 0x3FFF);
  }
  if (tag_at(b, 12, "VP8L")) {
    if (!tag_at(b, data, "\x2F")) return std::nullopt;
    const auto bits = le(b, data + 1, 4);
    if (!bits) return std::nullopt;
    return PixelSize{(*bits & 0x3FFF) + 1, ((*bits >> 14) & 0x3FFF) + 1};
  }
  if (tag_at(b, 12, "VP8X")) {
    const auto w = le(b, data + 4, 3), h = le(b, data + 7, 3);
    if (!w || !h) return std::nullopt;
    return PixelSize{*w + 1, *h + 1};
  }
  return std::nullopt;
}

std::optional<PixelSize> bmp_size(Bytes b) {
  const auto header = le(b, 14, 4);
  if (!header) return std::nullopt;
  if (*header == 12) return nonempty(le(b, 18, 2), le(b, 20, 2));  // the oldest header: two unsigned words
  if (*header < 16) return std::nullopt;
  const auto w = le(b, 18, 4), h = le(b, 22, 4);
  if (!w || !h) return std::nullopt;
  const auto width = static_cast<std::int32_t>(*w);
  // A negative height is a picture stored top row first.
  const auto height = static_cast<std::int64_t>(static_cast<std::int32_t>(*h));
  if (width <= 0) return std::nullopt;
  return nonempty(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height < 0 ? -height : height));
}

// One box of an ISO media file: where its contents start and end.
struct Box {
  std::string_view type;
  std::uint64_t body = 0;
  std::uint64_t end = 0;
};

std::optional<Box> box_at(Bytes b, std::uint64_t at, std::uint64_t parent_end) {
  const auto size32 = be(b, at, 4);
  if (!size32 || !has(b, at + 4, 4)) return std::nullopt;
  Box box{std::string_view(reinterpret_cast<const char*>(b.data() + at + 4), 4), at + 8, 0};
  std::uint64_t size = *size32;
  if (size == 1) {
    const auto hi = be(b, at + 8, 4), lo = be(b, at + 12, 4);
    if (!hi || !lo) return std::nullopt;
    size = (std::uint64_t{*hi} << 32) | *lo;
    box.body = at + 16;
  } else if (size == 0) {
    size = parent_end - at;  // to the end of what holds it
  }
  if (size < box.body - at || size > parent_end - at) return std::nullopt;
  box.end = at + size;
  return box;
}

// The first box of the type among those from `at` to `end`.
std::optional<Box> find_box(Bytes b, std::uint64_t at, std::uint64_t end, std::string_view type) {
  while (at < end) {
    const auto box = box_at(b, at, end);
    if (!box) return std::nullopt;
    if (box->type == type) return box;
    at = box->end;
  }
  return std::nullopt;
}

void widen(std::optional<PixelSize>& largest, PixelSize size) {
  if (!largest) largest = size;
  largest->width = std::max(largest->width, size.width);
  largest->height = std::max(largest->height, size.height);
}

// The still items' sizes: meta (a full box, so four bytes of version and
// flags first), its iprp, its ipco, and in it one ispe per item size. None
// when a size cannot be read; an empty answer when the file has no meta.
std::optional<std::optional<PixelSize>> item_sizes(Bytes b) {
  const auto meta = find_box(b, 0, b.size(), "meta");
  if (!meta) return std::optional<PixelSize>{};
  if (meta->body + 4 > meta->end) return std::nullopt;
  const auto iprp = find_box(b, meta->body + 4, meta->end, "iprp");
  const auto ipco = iprp ? find_box(b, iprp->body, iprp->end, "ipco") : std::nullopt;
  if (!ipco) return std::nullopt;
  std::optional<PixelSize> largest;
  for (std::uint64_t at = ipco->body; at < ipco->end;) {
    const auto box = box_at(b, at, ipco->end);
    if (!box) return std::nullopt;
    if (box->type == "ispe") {
      if (box->body + 12 > box->end) return std::nullopt;
      const auto size = nonempty(be(b, box->body + 4, 4), be(b, box->body + 8, 4));
      if (!size) return std::nullopt;
      widen(largest, *size);
    }
    at = box->end;
  }
  if (!largest) return std::nullopt;
  return largest;
}

// A sequence's frames are decoded at the size of its track: the last two
// fields of the track header (16.16 fixed point, whatever its version) and
// the visual sample entry's coded size (after 24 bytes of its own fields and
// the sample description's version, flags and count). Every track counts;
// one whose size cannot be read refuses the file. None when there is no
// movie; an empty answer when its sizes cannot be read.
std::optional<std::optional<PixelSize>> track_sizes(Bytes b) {
  const auto moov = find_box(b, 0, b.size(), "moov");
  if (!moov) return std::nullopt;
  std::optional<PixelSize> largest;
  for (std::uint64_t at = moov->body; at < moov->end;) {
    const auto trak = box_at(b, at, moov->end);
    if (!trak) return std::optional<PixelSize>{};
    at = trak->end;
    if (trak->type != "trak") continue;
    const auto tkhd = find_box(b, trak->body, trak->end, "tkhd");
    if (!tkhd || tkhd->end < tkhd->body + 8) return std::optional<PixelSize>{};
    const auto w = be(b, tkhd->end - 8, 4), h = be(b, tkhd->end - 4, 4);
    if (!w || !h) return std::optional<PixelSize>{};
    const auto whole = [](std::uint32_t fixed) {
      return static_cast<std::uint32_t>((std::uint64_t{fixed} + 0xFFFF) >> 16);
    };
    widen(largest, PixelSize{whole(*w), whole(*h)});
    std::optional<Box> inner = trak;
    for (const auto* type : {"mdia", "minf", "stbl", "stsd"}) {
      inner = inner ? find_box(b, inner->body, inner->end, type) : std::nullopt;
    }
    if (!inner || inner->body + 8 > inner->end) return std::optional<PixelSize>{};
    const auto entry = box_at(b, inner->body + 8, inner->end);
    if (!entry || entry->body + 28 > entry->end) return std::optional<PixelSize>{};
    const auto coded = nonempty(be(b, entry->body + 24, 2), be(b, entry->body + 26, 2));
    if (!coded) return std::optional<PixelSize>{};
    widen(largest, *coded);
  }
  return largest;
}

std::optional<PixelSize> avif_size(Bytes b) {
  const auto items = item_sizes(b);
  if (!items) return std::nullopt;
  std::optional<PixelSize> largest = *items;
  const auto tracks = track_sizes(b);
  // A file that calls itself a sequence is refused when its movie cannot be read.
  const bool sequence = has(b, 8, 4) && std::string_view(reinterpret_cast<const char*>(b.data() + 8), 4) == "avis";
  if (sequence && !tracks) return std::nullopt;
  if (tracks) {
    if (!*tracks) return std::nullopt;
    widen(largest, **tracks);
  }
  return largest;
}

}  // namespace

std::optional<PixelSize> declared_pixel_size(std::span<const std::uint8_t> bytes) {
  const auto type = raster_image_type(bytes);
  if (type == "image/png") return png_size(bytes);
  if (type == "image/jpeg") return jpeg_size(bytes);
  if (type == "image/gif") return gif_size(bytes);
  if (type == "image/webp") return webp_size(bytes);
  if (type == "image/bmp") return bmp_size(bytes);
  if (type == "image/avif") return avif_size(bytes);
  return std::nullopt;
}

}  // namespace varnoket::shell
