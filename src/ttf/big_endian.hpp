#pragma once
// Bounds-checked big-endian reads over a whole font file. Positions are
// 64-bit so that table offset + record offset + index arithmetic from a
// hostile file can never wrap around.

#include <cstdint>
#include <optional>
#include <span>

namespace varnoket::ttf {

class BigEndian {
 public:
  explicit BigEndian(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  bool has(std::uint64_t pos, std::uint64_t n) const { return n <= bytes_.size() && pos <= bytes_.size() - n; }

  std::optional<std::uint16_t> u16(std::uint64_t pos) const {
    if (!has(pos, 2)) return std::nullopt;
    return static_cast<std::uint16_t>(bytes_[pos] << 8 | bytes_[pos + 1]);
  }

  std::optional<std::int16_t> i16(std::uint64_t pos) const {
    auto v = u16(pos);
    if (!v) return std::nullopt;
    return static_cast<std::int16_t>(*v);
  }

  std::optional<std::uint32_t> u32(std::uint64_t pos) const {
    if (!has(pos, 4)) return std::nullopt;
    return static_cast<std::uint32_t>(bytes_[pos]) << 24 | static_cast<std::uint32_t>(bytes_[pos + 1]) << 16 |
           static_cast<std::uint32_t>(bytes_[pos + 2]) << 8 | static_cast<std::uint32_t>(bytes_[pos + 3]);
  }

  std::span<const std::uint8_t> slice(std::uint64_t pos, std::uint64_t n) const { return bytes_.subspan(pos, n); }

 private:
  std::span<const std::uint8_t> bytes_;
};

}  // namespace varnoket::ttf
