/*
 * Builds image headers byte by byte and checks the pixel size that declared_pixel_size reads from
 * them, or that it gives none. Fixture is the byte builder, and small functions on top of it lay
 * out PNG, JPEG, GIF, WebP, BMP and AVIF headers, nesting segments and boxes so that their lengths
 * come out right. Tests then cut, patch or extend these bytes, which ties them to the exact
 * offsets of the layouts. The last test feeds shortened and damaged copies and ignores the
 * answers.
 */
#include "shell/image_size.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace varnoket::shell {
namespace {

using namespace std::string_literals;

// Crafted headers, written field by field as each format lays them out.
struct Fixture {
  std::vector<std::uint8_t> v;

  // Takes a std::string so that zero bytes survive. Callers with such bytes use the s suffix, as a
  // plain literal would end at the first zero.
  Fixture& raw(const std::string& s) {
    v.insert(v.end(), s.begin(), s.end());
    return *this;
  }
  Fixture& add(const Fixture& f) {
    v.insert(v.end(), f.v.begin(), f.v.end());
    return *this;
  }
  Fixture& u8(unsigned x) {
    v.push_back(static_cast<std::uint8_t>(x));
    return *this;
  }
  // Writes the low n bytes of x, highest first, so be(13, 4) gives 00 00 00 0D. le below writes
  // the lowest first, so le(40, 4) gives 28 00 00 00.
  Fixture& be(std::uint64_t x, int n) {
    for (int i = n - 1; i >= 0; --i) u8((x >> (8 * i)) & 0xFF);
    return *this;
  }
  Fixture& le(std::uint64_t x, int n) {
    for (int i = 0; i < n; ++i) u8((x >> (8 * i)) & 0xFF);
    return *this;
  }
  Fixture& zeros(std::size_t n) {
    v.insert(v.end(), n, 0);
    return *this;
  }
  // Returns a copy of the first n bytes and leaves the source whole. n must not exceed the size,
  // since the end iterator is not checked.
  Fixture cut(std::size_t n) const { return Fixture{{v.begin(), v.begin() + static_cast<std::ptrdiff_t>(n)}}; }
};

// The chunk type starts at byte 12, the width at 16 and the height at 20, and the tests below rely
// on these offsets. The checksum is left at zero, so the size must be read without verifying it.
Fixture png(std::uint32_t w, std::uint32_t h) {
  return Fixture{}
      .raw("\x89PNG\r\n\x1A\n"s)
      .be(13, 4)
      .raw("IHDR")
      .be(w, 4)
      .be(h, 4)
      .raw("\x08\x00\x00\x00\x00"s)
      .zeros(4);
}

// The length counts its own two bytes and the body but not the marker. The nine-byte body of
// jpeg_frame therefore gives 11.
Fixture jpeg_segment(unsigned marker, const Fixture& body) {
  return Fixture{}.u8(0xFF).u8(marker).be(body.v.size() + 2, 2).add(body);
}

Fixture jpeg_frame(unsigned marker, std::uint32_t w, std::uint32_t h) {
  // JPEG stores the height before the width, in two bytes each, so 65535 is the largest side it
  // can state.
  return jpeg_segment(marker, Fixture{}.u8(8).be(h, 2).be(w, 2).u8(1).u8(1).u8(0x11).u8(0));
}

const Fixture kJfif = jpeg_segment(0xE0, Fixture{}.raw("JFIF\0"s).u8(1).u8(1).u8(0).be(1, 2).be(1, 2).be(0, 2));
const Fixture kQuantTable = jpeg_segment(0xDB, Fixture{}.u8(0).zeros(64));
const Fixture kHuffmanTable = jpeg_segment(0xC4, Fixture{}.u8(0).u8(1).zeros(15).u8(0));
// The 16 zeros are added after the segment is built, so its length leaves them out, as with real
// scan data.
const Fixture kScan = jpeg_segment(0xDA, Fixture{}.u8(1).u8(1).u8(0).u8(0).u8(63).u8(0)).zeros(16);
const Fixture kSoi = Fixture{}.u8(0xFF).u8(0xD8);

Fixture jpeg(std::uint32_t w, std::uint32_t h) {
  // Fixture{kSoi} is a copy. The builder methods change their object, and the constants are shared
  // by many cases.
  return Fixture{kSoi}.add(kJfif).add(kQuantTable).add(jpeg_frame(0xC0, w, h)).add(kHuffmanTable).add(kScan);
}

// A GIF with a colour table of two entries and one frame at (left, top).
Fixture gif(std::uint32_t w, std::uint32_t h, std::uint32_t left = 0, std::uint32_t top = 0, std::uint32_t fw = 1,
            std::uint32_t fh = 1) {
  // The flag byte 0x80 announces a table of two colours, hence the 6 zeros. The frame's 0x2C then
  // lies at byte 27, and the trailer is the last byte, which tests remove to append another frame.
  return Fixture{}
      .raw("GIF89a")
      .le(w, 2)
      .le(h, 2)
      .u8(0x80)
      .u8(0)
      .u8(0)
      .zeros(6)
      .raw("\x21\xF9\x04\x00\x00\x00\x00\x00"s)  // graphic control extension
      .u8(0x2C)
      .le(left, 2)
      .le(top, 2)
      .le(fw, 2)
      .le(fh, 2)
      .u8(0)
      .u8(2)                     // code size
      .raw("\x02\x44\x01\x00"s)  // one data block, then the end of the data
      .u8(0x3B);
}

Fixture webp(const std::string& chunk, const Fixture& data) {
  // The RIFF size covers "WEBP", the 8-byte chunk header and the data. The data starts at byte 20.
  return Fixture{}.raw("RIFF").le(4 + 8 + data.v.size(), 4).raw("WEBP").raw(chunk).le(data.v.size(), 4).add(data);
}

Fixture webp_lossy(std::uint32_t w, std::uint32_t h) {
  // Three bytes of frame tag come first, so the start code 9D 01 2A begins at byte 23, the width
  // at 26 and the height at 28. Each side has 14 bits, which makes 16383 the largest.
  return webp("VP8 ", Fixture{}.raw("\x10\x02\x00\x9D\x01\x2A"s).le(w, 2).le(h, 2).zeros(8));
}

Fixture webp_lossless(std::uint32_t w, std::uint32_t h) {
  // Both sides are stored less one, 14 bits each in one 32-bit number. For 640 x 480 that is 639 |
  // (479 << 14) = 7848575. A side of 0 cannot be expressed.
  return webp("VP8L", Fixture{}.u8(0x2F).le((w - 1) | ((h - 1) << 14), 4).zeros(4));
}

Fixture webp_extended(std::uint32_t w, std::uint32_t h) {
  // Sides are stored less one in three bytes, so 16000 is written as 15999. The height takes bytes
  // 27 to 29, the last of the file.
  return webp("VP8X", Fixture{}.u8(0x10).zeros(3).le(w - 1, 3).le(h - 1, 3));
}

Fixture bmp(std::int32_t w, std::int32_t h) {
  // A 14-byte file header and a 40-byte info header, with the width at byte 18 and the height at
  // 22. The casts keep the two's complement bits, so a negative height reaches the parser as such.
  return Fixture{}
      .raw("BM")
      .le(0, 4)
      .zeros(4)
      .le(54, 4)
      .le(40, 4)
      .le(static_cast<std::uint32_t>(w), 4)
      .le(static_cast<std::uint32_t>(h), 4)
      .le(1, 2)
      .le(24, 2)
      .zeros(24);
}

Fixture box(const std::string& type, const Fixture& body) {
  // A box's size includes its own 8-byte header. A full box adds four bytes of version and flags,
  // so ispe comes to 8 + 4 + 8 = 20.
  return Fixture{}.be(8 + body.v.size(), 4).raw(type).add(body);
}

Fixture full_box(const std::string& type, const Fixture& body) { return box(type, Fixture{}.zeros(4).add(body)); }

Fixture ispe(std::uint32_t w, std::uint32_t h) { return full_box("ispe", Fixture{}.be(w, 4).be(h, 4)); }

const Fixture kFtyp = box("ftyp", Fixture{}.raw("avif").zeros(4).raw("mif1avif"));

// The sizes sit in ipco, inside iprp, inside meta. With a single ispe, ftyp takes 24 bytes, meta
// 97 and the closing mdat 24, and ispe starts at byte 85.
Fixture avif(const Fixture& properties) {
  const Fixture handler = full_box("hdlr", Fixture{}.zeros(4).raw("pict").zeros(13));
  const Fixture iprp = box("iprp", box("ipco", properties).add(box("ipma", Fixture{}.zeros(8))));
  return Fixture{kFtyp}.add(full_box("meta", Fixture{handler}.add(iprp))).add(box("mdat", Fixture{}.zeros(16)));
}

const Fixture kSequenceFtyp = box("ftyp", Fixture{}.raw("avis").zeros(4).raw("msf1avifavis"));

// A movie of one AV1 track: its header's presentation size (16.16) and its
// sample entry's coded size.
Fixture track(std::uint32_t shown_w, std::uint32_t shown_h, std::uint32_t coded_w, std::uint32_t coded_h) {
  const Fixture tkhd =
      full_box("tkhd", Fixture{}.zeros(20).zeros(8).zeros(8).zeros(36).be(shown_w << 16, 4).be(shown_h << 16, 4));
  // The coded size is stored as plain 16-bit numbers, apart from the shown size, so a track can
  // claim different values in the two places.
  const Fixture av01 = box("av01", Fixture{}.zeros(6).be(1, 2).zeros(16).be(coded_w, 2).be(coded_h, 2).zeros(50));
  const Fixture stsd = full_box("stsd", Fixture{}.be(1, 4).add(av01));
  return box("trak", Fixture{tkhd}.add(box("mdia", box("minf", box("stbl", stsd)))));
}

Fixture sequence(const Fixture& still, const Fixture& tracks) {
  const Fixture handler = full_box("hdlr", Fixture{}.zeros(4).raw("pict").zeros(13));
  const Fixture iprp = box("iprp", box("ipco", still).add(box("ipma", Fixture{}.zeros(8))));
  return Fixture{kSequenceFtyp}.add(full_box("meta", Fixture{handler}.add(iprp))).add(box("moov", tracks));
}

// An empty size means that the bytes must be refused.
struct Case {
  const char* name;
  Fixture bytes;
  std::optional<PixelSize> size;
};

void expect_sizes(const std::vector<Case>& cases) {
  for (const auto& c : cases) EXPECT_EQ(declared_pixel_size(c.bytes.v), c.size) << c.name;
}

TEST(DeclaredPixelSize, ReadsEachFormatsHeader) {
  const Fixture pixel = png(1, 1);
  expect_sizes({
      {"png", png(800, 600), PixelSize{800, 600}},
      {"png of 16000 x 16000", png(16000, 16000), PixelSize{16000, 16000}},
      {"jpeg", jpeg(1200, 900), PixelSize{1200, 900}},
      {"jpeg of 65535 x 65535", jpeg(65535, 65535), PixelSize{65535, 65535}},
      {"gif", gif(320, 200), PixelSize{320, 200}},
      {"webp lossy", webp_lossy(1024, 768), PixelSize{1024, 768}},
      {"webp lossy of 16383 x 16383", webp_lossy(16383, 16383), PixelSize{16383, 16383}},
      {"webp lossless", webp_lossless(640, 480), PixelSize{640, 480}},
      {"webp extended of 16000 x 16000", webp_extended(16000, 16000), PixelSize{16000, 16000}},
      {"bmp stored bottom row first", bmp(640, 480), PixelSize{640, 480}},
      {"bmp of 16000 x 16000", bmp(16000, 16000), PixelSize{16000, 16000}},
      {"avif", avif(ispe(1200, 800)), PixelSize{1200, 800}},
      {"avif of 16000 x 16000", avif(ispe(16000, 16000)), PixelSize{16000, 16000}},
  });
}

TEST(DeclaredPixelSize, JpegWalksEverySegmentBeforeTheFrameHeader) {
  // The segment holds a whole small JPEG start with a 160 x 120 frame header. A search for FF C0
  // would find that one first, so the parser has to jump by segment lengths. The comment segment
  // below carries FF C0 for the same reason.
  const Fixture exif =
      jpeg_segment(0xE1, Fixture{}.raw("Exif\0\0"s).add(Fixture{kSoi}.add(jpeg_frame(0xC0, 160, 120))));
  const Fixture comment = jpeg_segment(0xFE, Fixture{}.raw("\xFF\xC0 not a frame"s));
  // Among the refused cases, FF F0 claims 65520 bytes where four follow, and a length of 1 does
  // not cover its own two bytes. A frame header of length 5 leaves three bytes of body, so the
  // zeros after it must not be read as its size.
  expect_sizes({
      // A thumbnail's frame header inside a segment is not the picture's.
      {"exif with a thumbnail, a comment, tables",
       Fixture{kSoi}
           .add(exif)
           .add(comment)
           .add(kQuantTable)
           .add(kHuffmanTable)
           .add(jpeg_frame(0xC0, 4000, 3000))
           .add(kScan),
       PixelSize{4000, 3000}},
      {"fill bytes before a marker", Fixture{kSoi}.add(kJfif).raw("\xFF\xFF"s).add(jpeg_frame(0xC0, 50, 40)),
       PixelSize{50, 40}},
      {"progressive", Fixture{kSoi}.add(kJfif).add(jpeg_frame(0xC2, 2000, 1000)), PixelSize{2000, 1000}},
      {"arithmetic coded", Fixture{kSoi}.add(kJfif).add(jpeg_frame(0xC9, 30, 20)), PixelSize{30, 20}},
      {"image data before any frame header", Fixture{kSoi}.add(kJfif).add(kScan).add(jpeg_frame(0xC0, 30, 20)),
       std::nullopt},
      {"height given only after the first scan", Fixture{kSoi}.add(kJfif).add(jpeg_frame(0xC0, 30, 0)), std::nullopt},
      {"garbage where a marker belongs", Fixture{kSoi}.add(kJfif).raw("\x00\xC0"s).add(jpeg_frame(0xC0, 30, 20)),
       std::nullopt},
      {"a segment length running past the end",
       Fixture{kSoi}.raw("\xFF\xE1\xFF\xF0"
                         "Exif"s),
       std::nullopt},
      {"a segment length below its own two bytes", Fixture{kSoi}.raw("\xFF\xE1\x00\x01"s).add(jpeg_frame(0xC0, 30, 20)),
       std::nullopt},
      {"a frame header cut short", Fixture{kSoi}.add(kJfif).raw("\xFF\xC0\x00\x11\x08\x01"s), std::nullopt},
      {"a frame header too short for its size", Fixture{kSoi}.raw("\xFF\xC0\x00\x05\x08\x01\x00"s).zeros(8),
       std::nullopt},
  });
}

TEST(DeclaredPixelSize, GifCountsEveryFrameReachingPastTheScreen) {
  Fixture two_frames = gif(100, 100);
  two_frames.v.pop_back();  // the trailer, to append a second frame
  // The second frame starts at row 60000 and is 5000 high, so it reaches row 65000. The width
  // stays 100 because the frame is just 10 wide.
  two_frames.u8(0x2C).le(0, 2).le(60000, 2).le(10, 2).le(5000, 2).u8(0).u8(2).raw("\x01\x00\x00"s).u8(0x3B);
  Fixture local_table = gif(100, 100);
  local_table.v.pop_back();
  // The flag byte 0x81 announces a table of four colours, hence 12 zeros between the frame's
  // descriptor and its data.
  local_table.u8(0x2C).le(0, 2).le(0, 2).le(16000, 2).le(16000, 2).u8(0x81).zeros(12).u8(2).raw("\x00"s).u8(0x3B);
  // Each side is the larger of the screen's and the furthest frame edge: 50 + 16000 = 16050
  // across, while 10 rows stay within the screen's 100. The cut at 30 ends after the frame's left
  // offset, so its 30000 x 30000 is not seen and the screen's size stands.
  expect_sizes({
      {"a frame wider than the screen", gif(100, 100, 50, 0, 16000, 10), PixelSize{16050, 100}},
      {"a second frame below the screen", two_frames, PixelSize{100, 65000}},
      {"a frame after one with a colour table of its own", local_table, PixelSize{16000, 16000}},
      {"frames cut short count as far as they are read", gif(100, 100, 0, 0, 30000, 30000).cut(30),
       PixelSize{100, 100}},
      {"an empty screen", gif(0, 100), std::nullopt},
      {"a screen cut short", gif(100, 100).cut(9), std::nullopt},
  });
}

TEST(DeclaredPixelSize, RefusesCutAndMalformedHeaders) {
  Fixture not_ihdr = png(800, 600);
  not_ihdr.v[12] = 'X';
  Fixture lossy_no_start_code = webp_lossy(100, 100);
  // Byte 23 is the first of the three start code bytes. Byte 20, changed below, is the 0x2F that
  // opens lossless data.
  lossy_no_start_code.v[23] = 0;
  Fixture lossless_no_signature = webp_lossless(100, 100);
  lossless_no_signature.v[20] = 0;
  // Most cuts fall inside the size fields: 22 is within the PNG height, 28 is before the WebP
  // lossy height, 24 is within the BMP height. The AVIF cut at 90 falls in the header of ispe. The
  // BMP with a header size of 8 is long enough, so it is refused for that value and not for being
  // short.
  expect_sizes({
      {"png cut in its header", png(800, 600).cut(22), std::nullopt},
      {"png without its header chunk first", not_ihdr, std::nullopt},
      {"png of no pixels", png(0, 600), std::nullopt},
      {"jpeg cut in its first segment", jpeg(800, 600).cut(8), std::nullopt},
      {"webp lossy cut", webp_lossy(100, 100).cut(28), std::nullopt},
      {"webp lossy without its start code", lossy_no_start_code, std::nullopt},
      {"webp lossless cut", webp_lossless(100, 100).cut(23), std::nullopt},
      {"webp lossless without its signature", lossless_no_signature, std::nullopt},
      {"webp extended cut", webp_extended(100, 100).cut(29), std::nullopt},
      {"webp of an unknown chunk", webp("ALPH", Fixture{}.zeros(10)), std::nullopt},
      {"bmp cut", bmp(640, 480).cut(24), std::nullopt},
      {"bmp of a negative width", bmp(-640, 480), std::nullopt},
      {"bmp of no height", bmp(640, 0), std::nullopt},
      {"bmp of an unknown header size", Fixture{bmp(640, 480)}.cut(14).le(8, 4).zeros(16), std::nullopt},
      {"avif without sizes", avif(box("pixi", Fixture{}.zeros(4))), std::nullopt},
      {"avif cut in its properties", avif(ispe(1200, 800)).cut(90), std::nullopt},
      {"avif of no pixels", avif(ispe(0, 800)), std::nullopt},
      {"not an image", Fixture{}.raw("<svg width=\"100000\" height=\"100000\">"), std::nullopt},
      {"nothing", Fixture{}, std::nullopt},
  });
}

TEST(DeclaredPixelSize, ReadsTheOtherFormsOfBmpAndAvifHeaders) {
  // This older BMP header is 12 bytes long and has 16-bit sides, so the pixels would start at 14 +
  // 12 = 26.
  Fixture core = Fixture{}.raw("BM").le(0, 4).zeros(4).le(26, 4).le(12, 4).le(300, 2).le(200, 2).le(1, 2).le(24, 2);
  Fixture large_box = Fixture{kFtyp};
  const Fixture meta = avif(ispe(1000, 700)).cut(avif(ispe(1000, 700)).v.size() - 24);  // without mdat
  // A size field of 1 means that the real size follows the type in 8 bytes. The header grows from
  // 8 to 16 bytes, so meta's 97 becomes 105.
  large_box.be(1, 4).raw("meta").be(16 + meta.v.size() - kFtyp.v.size() - 8, 8);
  large_box.v.insert(large_box.v.end(), meta.v.begin() + static_cast<std::ptrdiff_t>(kFtyp.v.size() + 8), meta.v.end());
  // A size of 0 means that the box runs to the end of the file. That is why mdat was cut off
  // above: it would otherwise count as part of meta.
  Fixture to_the_end = Fixture{kFtyp}.be(0, 4);
  to_the_end.v.insert(to_the_end.v.end(), meta.v.begin() + static_cast<std::ptrdiff_t>(kFtyp.v.size() + 4),
                      meta.v.end());
  Fixture past_the_end = avif(ispe(1000, 700));
  // This is the lowest byte of the big-endian size, which turns 97 into 240 while 121 bytes remain
  // in the file.
  past_the_end.v[kFtyp.v.size() + 3] = 0xF0;  // meta's size
  // The lowest 32-bit height has no positive counterpart in its own type, so its magnitude,
  // 2147483648, has to be formed as unsigned. In the grid case each side is the largest on its
  // own, so 4096 x 4096 matches none of the three properties.
  expect_sizes({
      {"bmp stored top row first", bmp(640, -480), PixelSize{640, 480}},
      {"bmp of the lowest height", bmp(1, INT32_MIN), PixelSize{1, 2147483648u}},
      {"bmp with the oldest header", core, PixelSize{300, 200}},
      // A grid of tiles has a size of its own beside each tile's.
      {"avif grid", avif(Fixture{ispe(512, 512)}.add(ispe(4096, 2048)).add(ispe(1024, 4096))), PixelSize{4096, 4096}},
      {"avif meta with a 64-bit size", large_box, PixelSize{1000, 700}},
      {"avif meta reaching to the end", to_the_end, PixelSize{1000, 700}},
      {"avif meta larger than the file", past_the_end, std::nullopt},
  });
}

TEST(DeclaredPixelSize, AvifSequencesCountTheirTracks) {
  const Fixture small_still = ispe(64, 64);
  Fixture no_meta = Fixture{kSequenceFtyp}.add(box("moov", track(320, 240, 320, 240)));
  Fixture no_sample_entry = sequence(small_still, box("trak", full_box("tkhd", Fixture{}.zeros(88))));
  // The answer takes the largest width and height over the still, the shown sizes and the coded
  // sizes. A track that cannot be read refuses the whole file, even when the still has a usable
  // size. The cut of 30 bytes falls in the padding that ends the sample entry, so the enclosing
  // boxes all claim more than is there.
  expect_sizes({
      {"sequence of a small still and a small track", sequence(small_still, track(320, 240, 320, 240)),
       PixelSize{320, 240}},
      {"sequence of a small still and a track of 16000 x 16000",
       sequence(small_still, track(16000, 16000, 16000, 16000)), PixelSize{16000, 16000}},
      {"sequence shown small but coded large", sequence(small_still, track(64, 64, 16000, 9000)),
       PixelSize{16000, 9000}},
      {"sequence of two tracks",
       sequence(small_still, Fixture{track(100, 100, 100, 100)}.add(track(50, 4000, 50, 4000))), PixelSize{100, 4000}},
      {"sequence without a still", no_meta, PixelSize{320, 240}},
      {"sequence whose track has no sample entry", no_sample_entry, std::nullopt},
      {"sequence whose track is cut",
       sequence(small_still, track(320, 240, 320, 240))
           .cut(sequence(small_still, track(320, 240, 320, 240)).v.size() - 30),
       std::nullopt},
      {"sequence of a coded size of no pixels", sequence(small_still, track(320, 240, 0, 240)), std::nullopt},
  });
}

TEST(DeclaredPixelSize, NeverReadsPastACutOrDamagedHeader) {
  // Under the sanitizers any read outside the bytes fails the test; each
  // prefix and each damaged copy lives in an allocation of its exact size.
  const Fixture images[] = {png(800, 600),
                            jpeg(800, 600),
                            gif(100, 100, 0, 0, 50, 50),
                            webp_lossy(100, 100),
                            webp_lossless(100, 100),
                            webp_extended(100, 100),
                            bmp(640, -480),
                            avif(Fixture{ispe(512, 512)}.add(ispe(1024, 1024)))};
  for (const auto& image : images) {
    // Runs from no bytes up to the complete image, both included.
    for (std::size_t n = 0; n <= image.v.size(); ++n) {
      const std::vector<std::uint8_t> prefix(image.v.begin(), image.v.begin() + static_cast<std::ptrdiff_t>(n));
      (void)declared_pixel_size(prefix);
    }
    for (std::size_t at = 0; at < image.v.size(); ++at) {
      for (const std::uint8_t damage : {0x00, 0x01, 0x7F, 0x80, 0xFF}) {
        // Starts from the intact image each time, so one byte differs per run. The values include
        // the lowest and highest byte and both sides of the sign bit, which push lengths and
        // offsets to extremes.
        std::vector<std::uint8_t> damaged = image.v;
        damaged[at] = damage;
        (void)declared_pixel_size(damaged);
      }
    }
  }
}

}  // namespace
}  // namespace varnoket::shell
