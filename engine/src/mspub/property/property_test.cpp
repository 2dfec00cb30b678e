/*
 * Tests read_property_block against a table of byte strings, each naming the expected block or a
 * refusal. It also tests walk_property_blocks on streams built to stop in chosen ways. The table
 * covers every payload form, short payloads, offsets near 2^64 and the rule for small container
 * lengths. The walk tests check the clamp of an overlong container and the ListEnd, Unreadable and
 * Cap endings.
 */
#include "mspub/property/property.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tw {
namespace {

// One row reads data at offset. expected is nullopt when the block must be refused, and name
// labels both the failure message and the generated test.
struct ReadCase {
    const char* name;
    std::vector<std::uint8_t> data;
    std::uint64_t offset;
    std::optional<PropertyBlock> expected;
};

class ReadPropertyBlock : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadPropertyBlock, DecodesOrRefuses) {
    const ReadCase& c = GetParam();
    EXPECT_EQ(read_property_block(Bytes(c.data), c.offset), c.expected) << c.name;
}

PropertyBlock block(std::uint8_t id, std::uint8_t type, std::uint64_t start, std::uint64_t end, std::uint32_t value) {
    return PropertyBlock{.id = id, .type_code = type, .start = start, .end = end, .value = value};
}

// The u32 row at offset 1 shows start counting from offset + 2. Code 0x21 over three payload bytes
// ends at 2 with value 0, while the same bytes under 0x20 are refused. Container lengths 0, 1, 3
// and 4 all end at 6, and length 0xFFFFFFFF is clamped to the data's 6 bytes.
INSTANTIATE_TEST_SUITE_P(
    Forms, ReadPropertyBlock,
    testing::Values(
        ReadCase{"u16", {0x05, 0x12, 0x34, 0x12}, 0, block(5, 0x12, 2, 4, 0x1234)},
        ReadCase{"u16 one byte short", {0x05, 0x12, 0x34}, 0, std::nullopt},
        ReadCase{"u32", {0x00, 0x07, 0x68, 0x78, 0x56, 0x34, 0x12}, 1, block(7, 0x68, 3, 7, 0x12345678)},
        ReadCase{"u32 with three payload bytes", {0x07, 0x20, 1, 2, 3}, 0, std::nullopt},
        ReadCase{"the same bytes as an unknown code", {0x07, 0x21, 1, 2, 3}, 0, block(7, 0x21, 2, 2, 0)},
        ReadCase{"id is the last byte", {0x00, 0x07}, 1, std::nullopt},
        ReadCase{"offset far past the end", {0x00, 0x07}, ~std::uint64_t{0}, std::nullopt},
        ReadCase{"offset one before wrap", {0x00, 0x07}, ~std::uint64_t{0} - 1, std::nullopt},
        ReadCase{"opaque 8", std::vector<std::uint8_t>(10, 0x28), 0, block(0x28, 0x28, 2, 10, 0)},
        ReadCase{"opaque 8 short", std::vector<std::uint8_t>(9, 0x28), 0, std::nullopt},
        ReadCase{"opaque 16", std::vector<std::uint8_t>(18, 0x38), 0, block(0x38, 0x38, 2, 18, 0)},
        ReadCase{"opaque 24 short", std::vector<std::uint8_t>(25, 0x48), 0, std::nullopt},
        ReadCase{"type 0x08", {1, 0x08, 9, 9}, 0, block(1, 0x08, 2, 2, 0)},
        ReadCase{"type 0x11", {1, 0x11, 9, 9}, 0, block(1, 0x11, 2, 2, 0)},
        ReadCase{"type 0xFF", {1, 0xFF}, 0, block(1, 0xFF, 2, 2, 0)},
        ReadCase{"container length 0", {1, 0x88, 0, 0, 0, 0, 9, 9}, 0, block(1, 0x88, 2, 6, 0)},
        ReadCase{"container length 1", {1, 0x88, 1, 0, 0, 0, 9, 9}, 0, block(1, 0x88, 2, 6, 0)},
        ReadCase{"container length 3", {1, 0x90, 3, 0, 0, 0, 9, 9}, 0, block(1, 0x90, 2, 6, 0)},
        ReadCase{"container length 4", {1, 0xC0, 4, 0, 0, 0, 9, 9}, 0, block(1, 0xC0, 2, 6, 0)},
        ReadCase{"container length 6", {1, 0x80, 6, 0, 0, 0, 9, 9}, 0, block(1, 0x80, 2, 8, 0)},
        ReadCase{"container length field short", {1, 0x80, 6, 0, 0}, 0, std::nullopt},
        ReadCase{"container longer than the data", {1, 0x98, 0xE8, 0x03, 0, 0, 9, 9}, 0, block(1, 0x98, 2, 8, 0)},
        ReadCase{"container length 0xFFFFFFFF", {1, 0xA0, 0xFF, 0xFF, 0xFF, 0xFF}, 0, block(1, 0xA0, 2, 6, 0)}),
    [](const testing::TestParamInfo<ReadCase>& info) {
        // gtest parameter names may hold only letters, digits and underscores, so every other
        // character of the label becomes an underscore.
        std::string name = info.param.name;
        for (char& ch : name) {
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        }
        return name;
    });

TEST(WalkPropertyBlocks, ContainerDeclaringMoreThanTheStreamEndsAtTheStream) {
    // A 100-byte stream whose container claims 1000 bytes: its children are read up to byte 100.
    std::vector<std::uint8_t> data(100, 0);
    data[0] = 1;
    data[1] = 0x88;
    // 0xE8, 0x03 with bytes 4 and 5 zero is a little-endian length of 1000.
    data[2] = 0xE8;
    data[3] = 0x03;
    // This writes four-byte blocks of type 0x10 at offsets 6, 10 and so on up to 94, which is 23
    // blocks; it stops at 98 because 98 + 4 passes 100.
    for (std::uint64_t p = 6; p + 4 <= 100; p += 4) {
        data[p] = static_cast<std::uint8_t>(p);
        data[p + 1] = 0x10;
    }
    const auto container = read_property_block(Bytes(data), 0);
    ASSERT_TRUE(container);
    EXPECT_EQ(container->end, 100u);
    std::vector<std::uint8_t> ids;
    // cap 1000 is far above the 24 blocks, so only the list end can stop this walk.
    const WalkEnd end = walk_property_blocks(Bytes(data), children_start(*container), container->end, 1000,
                                             [&](const PropertyBlock& b) {
                                                 ids.push_back(b.id);
                                                 return true;
                                             });
    EXPECT_EQ(end, WalkEnd::ListEnd);
    // 23 written blocks, then the two zero bytes at 98 read as one block of an unknown code.
    ASSERT_EQ(ids.size(), 24u);
    // Offset 94 is the last written block, and its id byte was set to its own offset.
    EXPECT_EQ(ids[22], 94);
}

TEST(WalkPropertyBlocks, ReportsHowItEnded) {
    // Two u16 blocks, then an unknown code (2 bytes), then a u32 cut short by the stream's end.
    const std::vector<std::uint8_t> data{1, 0x10, 0, 0, 2, 0x10, 0, 0, 3, 0x99, 4, 0x20, 0};
    const Bytes bytes(data);
    auto count = [&](std::uint64_t list_end, std::uint64_t cap, WalkEnd expected, int expected_reads) {
        int reads = 0;
        // The comma expression counts each visited block and always goes on, so reads equals the
        // number of blocks delivered.
        EXPECT_EQ(walk_property_blocks(bytes, 0, list_end, cap, [&](const PropertyBlock&) { return ++reads, true; }),
                  expected);
        EXPECT_EQ(reads, expected_reads);
    };
    // Over the whole stream, the u32 at offset 10 has one of its four payload bytes, so the third
    // visit is the last before Unreadable.
    count(data.size(), 100, WalkEnd::Unreadable, 3);
    // With the list ending at 10, the walk stops right before that u32 with no bytes left.
    count(10, 100, WalkEnd::ListEnd, 3);
    count(9, 100, WalkEnd::ListEnd, 2);  // one byte left before the list end is not a block
    // cap is checked before each read, so a cap of 2 delivers exactly two blocks.
    count(data.size(), 2, WalkEnd::Cap, 2);
    // A block may start inside the list and still read its payload past the list's end.
    count(6, 100, WalkEnd::ListEnd, 2);
}

}  // namespace
}  // namespace tw
