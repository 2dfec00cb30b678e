#pragma once
// Bounds-checked little-endian reads over file bytes. Every binary parser reads through these, so no parser
// does pointer arithmetic on file data: a read that would pass the end yields nothing instead of bytes.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace tw {

using Bytes = std::span<const std::uint8_t>;

// offset + length without wrap-around; nothing when the sum does not fit in 64 bits.
std::optional<std::uint64_t> checked_add(std::uint64_t a, std::uint64_t b);
// a * b without wrap-around; nothing when the product does not fit in 64 bits.
std::optional<std::uint64_t> checked_mul(std::uint64_t a, std::uint64_t b);

// True when [offset, offset + length) lies wholly inside data.
bool in_bounds(Bytes data, std::uint64_t offset, std::uint64_t length);

// The sub-view [offset, offset + length), or nothing when any of it lies outside data.
std::optional<Bytes> slice(Bytes data, std::uint64_t offset, std::uint64_t length);
// The part of [offset, offset + length) that lies inside data (possibly empty); never fails.
Bytes clamp_slice(Bytes data, std::uint64_t offset, std::uint64_t length);

std::optional<std::uint8_t> read_u8(Bytes data, std::uint64_t offset);
std::optional<std::uint16_t> read_u16le(Bytes data, std::uint64_t offset);
std::optional<std::uint32_t> read_u32le(Bytes data, std::uint64_t offset);
std::optional<std::uint64_t> read_u64le(Bytes data, std::uint64_t offset);
std::optional<std::int16_t> read_i16le(Bytes data, std::uint64_t offset);
std::optional<std::int32_t> read_i32le(Bytes data, std::uint64_t offset);
std::optional<std::uint16_t> read_u16be(Bytes data, std::uint64_t offset);
std::optional<std::uint32_t> read_u32be(Bytes data, std::uint64_t offset);

// A cursor over a byte view. Reads advance only when they succeed; a failed read leaves the position as it was.
class ByteReader {
public:
    explicit ByteReader(Bytes data, std::uint64_t position = 0) : data_(data), pos_(position) {}

    Bytes data() const { return data_; }
    std::uint64_t position() const { return pos_; }
    std::uint64_t size() const { return data_.size(); }
    // Bytes left after the position; 0 when the position lies at or past the end.
    std::uint64_t remaining() const { return pos_ < data_.size() ? data_.size() - pos_ : 0; }
    bool at_end() const { return remaining() == 0; }

    // Moves to an absolute position inside the data (the end itself included); false leaves it unchanged.
    bool seek(std::uint64_t position);
    // Moves forward by count bytes when they are all there; false leaves the position unchanged.
    bool skip(std::uint64_t count);

    std::optional<std::uint8_t> u8();
    std::optional<std::uint16_t> u16();
    std::optional<std::uint32_t> u32();
    std::optional<std::uint64_t> u64();
    std::optional<std::int16_t> i16();
    std::optional<std::int32_t> i32();
    std::optional<Bytes> bytes(std::uint64_t count);

private:
    Bytes data_;
    std::uint64_t pos_;
};

}  // namespace tw
