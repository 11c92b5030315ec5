#pragma once
// Builds small TrueType files byte by byte, so each test states exactly the
// tables and values it is about.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace varnoket::ttf::testing {

using Bytes = std::vector<std::uint8_t>;

inline void put16(Bytes& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v >> 8));
  b.push_back(static_cast<std::uint8_t>(v));
}

inline void put32(Bytes& b, std::uint32_t v) {
  put16(b, v >> 16);
  put16(b, v & 0xFFFF);
}

inline void set16(Bytes& b, std::size_t at, std::uint32_t v) {
  b.at(at) = static_cast<std::uint8_t>(v >> 8);
  b.at(at + 1) = static_cast<std::uint8_t>(v);
}

struct Table {
  std::string tag;
  Bytes data;
};

struct BuiltFont {
  Bytes bytes;
  std::map<std::string, std::size_t> offsets;  // where each table's data starts
};

// Tables are laid out in the given order, so the last one can be cut short by
// truncating the file.
inline BuiltFont build_font(const std::vector<Table>& tables, std::uint32_t version = 0x00010000) {
  BuiltFont font;
  Bytes& b = font.bytes;
  put32(b, version);
  put16(b, static_cast<std::uint32_t>(tables.size()));
  put16(b, 0);
  put16(b, 0);
  put16(b, 0);
  std::size_t data_at = 12 + 16 * tables.size();
  for (const Table& t : tables) {
    for (char c : t.tag) b.push_back(static_cast<std::uint8_t>(c));
    put32(b, 0);  // checksum, never read
    put32(b, static_cast<std::uint32_t>(data_at));
    put32(b, static_cast<std::uint32_t>(t.data.size()));
    font.offsets[t.tag] = data_at;
    data_at += (t.data.size() + 3) / 4 * 4;
  }
  for (const Table& t : tables) {
    b.insert(b.end(), t.data.begin(), t.data.end());
    b.resize((b.size() + 3) / 4 * 4);
  }
  return font;
}

struct Box {
  std::int16_t x_min, y_min, x_max, y_max;
};

inline Bytes head_table(std::uint16_t units_per_em, Box box) {
  Bytes b(54, 0);
  set16(b, 18, units_per_em);
  set16(b, 36, static_cast<std::uint16_t>(box.x_min));
  set16(b, 38, static_cast<std::uint16_t>(box.y_min));
  set16(b, 40, static_cast<std::uint16_t>(box.x_max));
  set16(b, 42, static_cast<std::uint16_t>(box.y_max));
  return b;
}

inline Bytes hhea_table(std::int16_t ascent, std::int16_t descent, std::uint16_t metrics) {
  Bytes b(36, 0);
  set16(b, 4, static_cast<std::uint16_t>(ascent));
  set16(b, 6, static_cast<std::uint16_t>(descent));
  set16(b, 34, metrics);
  return b;
}

inline Bytes os2_table(std::uint16_t version, std::int16_t cap_height) {
  Bytes b(96, 0);
  set16(b, 0, version);
  set16(b, 88, static_cast<std::uint16_t>(cap_height));
  return b;
}

inline Bytes hmtx_table(const std::vector<std::uint16_t>& widths) {
  Bytes b;
  for (std::uint16_t w : widths) {
    put16(b, w);
    put16(b, 0);  // left side bearing
  }
  return b;
}

// A segment maps start..end either by delta alone or through its own glyph
// list (then the list holds one entry per code and delta is added to it).
struct Segment {
  std::uint16_t start, end;
  std::uint16_t delta = 0;
  std::vector<std::uint16_t> glyphs = {};
};

// Format 4 subtable; the closing 0xFFFF segment is added here.
inline Bytes format4(std::vector<Segment> segments) {
  segments.push_back({0xFFFF, 0xFFFF, 1});
  const std::size_t n = segments.size();
  std::size_t list_entries = 0;
  for (const Segment& s : segments) list_entries += s.glyphs.size();
  Bytes b;
  put16(b, 4);
  put16(b, static_cast<std::uint32_t>(16 + 8 * n + 2 * list_entries));
  put16(b, 0);
  put16(b, static_cast<std::uint32_t>(2 * n));
  put16(b, 0);
  put16(b, 0);
  put16(b, 0);
  for (const Segment& s : segments) put16(b, s.end);
  put16(b, 0);
  for (const Segment& s : segments) put16(b, s.start);
  for (const Segment& s : segments) put16(b, s.delta);
  std::size_t list_at = 0;  // entries before this segment's list
  for (std::size_t k = 0; k < n; ++k) {
    if (segments[k].glyphs.empty()) {
      put16(b, 0);
      continue;
    }
    // From this idRangeOffset word to the list: the rest of the offsets
    // array, then the lists of the earlier segments.
    put16(b, static_cast<std::uint32_t>(2 * (n - k) + 2 * list_at));
    list_at += segments[k].glyphs.size();
  }
  for (const Segment& s : segments)
    for (std::uint16_t g : s.glyphs) put16(b, g);
  return b;
}

inline Bytes format12_stub() {
  Bytes b;
  put16(b, 12);
  put16(b, 0);
  put32(b, 16);
  put32(b, 0);
  put32(b, 0);
  return b;
}

struct Encoding {
  std::uint16_t platform, encoding;
  Bytes subtable;
};

inline Bytes cmap_table(const std::vector<Encoding>& encodings) {
  Bytes b;
  put16(b, 0);
  put16(b, static_cast<std::uint32_t>(encodings.size()));
  std::size_t at = 4 + 8 * encodings.size();
  for (const Encoding& e : encodings) {
    put16(b, e.platform);
    put16(b, e.encoding);
    put32(b, static_cast<std::uint32_t>(at));
    at += e.subtable.size();
  }
  for (const Encoding& e : encodings) b.insert(b.end(), e.subtable.begin(), e.subtable.end());
  return b;
}

}  // namespace varnoket::ttf::testing
