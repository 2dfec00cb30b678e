/*
 * Checks the readers on the eight bytes 01 to 08: the byte order of each decoder, the rejection of
 * reads and slices that pass the end or would wrap 64 bits, clamping to the inside part, overflow
 * detection, and that a failed ByteReader read keeps its position.
 */
#include "common/byte_reader.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>

namespace tw {
namespace {

constexpr std::array<std::uint8_t, 8> kData{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};

TEST(ByteReader, ReadsLittleEndianInsideAndNothingPastTheEnd) {
    const Bytes data(kData);
    EXPECT_EQ(read_u16le(data, 0), 0x0201);
    EXPECT_EQ(read_u32le(data, 4), 0x08070605u);
    EXPECT_EQ(read_u64le(data, 0), 0x0807060504030201ull);
    EXPECT_EQ(read_u32be(data, 0), 0x01020304u);
    EXPECT_FALSE(read_u32le(data, 5));
    EXPECT_FALSE(read_u8(data, 8));
    // An offset of the largest 64-bit value must fail instead of wrapping back into the data.
    EXPECT_FALSE(read_u16le(data, std::numeric_limits<std::uint64_t>::max()));
}

TEST(ByteReader, SlicesRejectWrapAroundAndClampKeepsTheInsidePart) {
    const Bytes data(kData);
    EXPECT_FALSE(slice(data, 4, std::numeric_limits<std::uint64_t>::max()));
    EXPECT_FALSE(slice(data, 9, 0));
    EXPECT_EQ(slice(data, 8, 0)->size(), 0u);
    EXPECT_EQ(clamp_slice(data, 6, 100).size(), 2u);
    EXPECT_EQ(clamp_slice(data, 100, 1).size(), 0u);
    EXPECT_FALSE(checked_add(std::numeric_limits<std::uint64_t>::max(), 1));
    EXPECT_FALSE(checked_mul(1ull << 32, 1ull << 32));
}

TEST(ByteReader, FailedReadLeavesThePositionUnchanged) {
    ByteReader r{Bytes(kData)};
    EXPECT_EQ(r.u32(), 0x04030201u);
    // At position 4 only four bytes remain, so the eight-byte read fails and the position stays at
    // 4.
    EXPECT_FALSE(r.u64());
    EXPECT_EQ(r.position(), 4u);
    EXPECT_FALSE(r.skip(5));
    EXPECT_TRUE(r.skip(4));
    EXPECT_TRUE(r.at_end());
    EXPECT_FALSE(r.u8());
}

}  // namespace
}  // namespace tw
