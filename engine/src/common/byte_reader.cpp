/*
 * Implements the bounds-checked readers: every fixed-width read and slice first asks in_bounds
 * whether its range fits, and returns nothing when it does not. The free read_* functions decode
 * at an absolute offset. ByteReader's methods wrap those functions through advance, which moves
 * the cursor by the value's size only after a successful read, so a failed read leaves the
 * position untouched.
 */
#include "common/byte_reader.h"

#include <bit>

namespace tw {

std::optional<std::uint64_t> checked_add(std::uint64_t a, std::uint64_t b) {
    std::uint64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) return std::nullopt;
    return sum;
}

std::optional<std::uint64_t> checked_mul(std::uint64_t a, std::uint64_t b) {
    std::uint64_t product = 0;
    if (__builtin_mul_overflow(a, b, &product)) return std::nullopt;
    return product;
}

bool in_bounds(Bytes data, std::uint64_t offset, std::uint64_t length) {
    // Compares length against the room left instead of computing offset + length, so offset 4 with
    // length 2^64-1 fails rather than wrapping; the first test keeps data.size() - offset from
    // underflowing.
    return offset <= data.size() && length <= data.size() - offset;
}

std::optional<Bytes> slice(Bytes data, std::uint64_t offset, std::uint64_t length) {
    if (!in_bounds(data, offset, length)) return std::nullopt;
    return data.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
}

Bytes clamp_slice(Bytes data, std::uint64_t offset, std::uint64_t length) {
    // An offset at or past the end gives an empty view; otherwise length is cut to what is
    // available, e.g. offset 6 and length 100 over 8 bytes yields 2 bytes.
    if (offset >= data.size()) return {};
    const std::uint64_t available = data.size() - offset;
    const std::uint64_t taken = length < available ? length : available;
    return data.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(taken));
}

namespace {

template <typename T>
std::optional<T> read_le(Bytes data, std::uint64_t offset) {
    if (!in_bounds(data, offset, sizeof(T))) return std::nullopt;
    // Builds the value in the unsigned counterpart so high bytes are never shifted into a sign
    // bit; byte i lands at bit 8*i, so bytes 01 02 give 0x0201, and the final cast yields the
    // signed type for the i16/i32 readers.
    std::make_unsigned_t<T> value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        value |= static_cast<std::make_unsigned_t<T>>(
            static_cast<std::make_unsigned_t<T>>(data[static_cast<std::size_t>(offset) + i]) << (8 * i));
    }
    return static_cast<T>(value);
}

template <typename T>
std::optional<T> read_be(Bytes data, std::uint64_t offset) {
    if (!in_bounds(data, offset, sizeof(T))) return std::nullopt;
    T value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        // Each step shifts the earlier bytes up by 8, so the first byte ends up most significant:
        // 01 02 03 04 gives 0x01020304.
        value = static_cast<T>((value << 8) | data[static_cast<std::size_t>(offset) + i]);
    }
    return value;
}

}  // namespace

// A single byte has no byte order, so read_u8 simply reuses read_le.
std::optional<std::uint8_t> read_u8(Bytes data, std::uint64_t offset) { return read_le<std::uint8_t>(data, offset); }
std::optional<std::uint16_t> read_u16le(Bytes data, std::uint64_t offset) { return read_le<std::uint16_t>(data, offset); }
std::optional<std::uint32_t> read_u32le(Bytes data, std::uint64_t offset) { return read_le<std::uint32_t>(data, offset); }
std::optional<std::uint64_t> read_u64le(Bytes data, std::uint64_t offset) { return read_le<std::uint64_t>(data, offset); }
std::optional<std::int16_t> read_i16le(Bytes data, std::uint64_t offset) { return read_le<std::int16_t>(data, offset); }
std::optional<std::int32_t> read_i32le(Bytes data, std::uint64_t offset) { return read_le<std::int32_t>(data, offset); }
std::optional<std::uint16_t> read_u16be(Bytes data, std::uint64_t offset) { return read_be<std::uint16_t>(data, offset); }
std::optional<std::uint32_t> read_u32be(Bytes data, std::uint64_t offset) { return read_be<std::uint32_t>(data, offset); }

bool ByteReader::seek(std::uint64_t position) {
    if (position > data_.size()) return false;
    pos_ = position;
    return true;
}

bool ByteReader::skip(std::uint64_t count) {
    // Using in_bounds lets skip land exactly on the end, e.g. position 4 plus 4 over 8 bytes,
    // while rejecting counts that would wrap pos_.
    if (!in_bounds(data_, pos_, count)) return false;
    pos_ += count;
    return true;
}

namespace {

template <typename T, typename F>
std::optional<T> advance(std::uint64_t& pos, F&& read) {
    auto value = read(pos);
    // The cursor moves by sizeof(T) only when read produced a value.
    if (value) pos += sizeof(T);
    return value;
}

}  // namespace

std::optional<std::uint8_t> ByteReader::u8() { return advance<std::uint8_t>(pos_, [&](std::uint64_t p) { return read_u8(data_, p); }); }
std::optional<std::uint16_t> ByteReader::u16() { return advance<std::uint16_t>(pos_, [&](std::uint64_t p) { return read_u16le(data_, p); }); }
std::optional<std::uint32_t> ByteReader::u32() { return advance<std::uint32_t>(pos_, [&](std::uint64_t p) { return read_u32le(data_, p); }); }
std::optional<std::uint64_t> ByteReader::u64() { return advance<std::uint64_t>(pos_, [&](std::uint64_t p) { return read_u64le(data_, p); }); }
std::optional<std::int16_t> ByteReader::i16() { return advance<std::int16_t>(pos_, [&](std::uint64_t p) { return read_i16le(data_, p); }); }
std::optional<std::int32_t> ByteReader::i32() { return advance<std::int32_t>(pos_, [&](std::uint64_t p) { return read_i32le(data_, p); }); }

std::optional<Bytes> ByteReader::bytes(std::uint64_t count) {
    auto view = slice(data_, pos_, count);
    // Moves past the view only when slice accepted the whole range; the view points into the same
    // data and is not a copy.
    if (view) pos_ += count;
    return view;
}

}  // namespace tw
