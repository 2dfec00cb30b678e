/*
 * Checks that bitmap records in a delay stream come out as BMP files whose header points at the
 * pixels. Three parameterized suites cover well-formed headers of each size and depth, records
 * refused with the bitmap failure reason, and odd or cut headers that are still rebuilt. Each case
 * writes one image record with DelayStreamWriter, runs extract over the stream and inspects the
 * single picture or failure it yields. Direct calls to rebuild_bmp and bmp_pixel_offset pin down
 * the 50-byte threshold and the palette-free bit count of 0.
 */
#include "mspub/pictures/bitmap.h"

#include <gtest/gtest.h>

#include <string>

#include "common/byte_reader.h"
#include "mspub/pictures/pictures.h"
#include "mspub/pictures/test_helpers.h"
#include "testsupport/delay_writer/delay_writer.h"

namespace tw {
namespace {

using namespace pictures_test;
namespace ts = testsupport;

// Bitmaps of every header size and common depth, laid out by the writer as a BMP writer would: the rebuilt
// file's pixel offset must be where the writer put the pixels, past header, masks and palette.
struct BitmapCase {
    const char* name;
    ts::DibSpec spec;
    // The record instance given to the writer; cases use both 0x7A8 and 0x7A9, and the expected
    // offset is the same for either.
    std::uint16_t instance;
    std::uint32_t expected_offset;  // worked out by hand: 14 + header + masks + palette
};

// Worked examples: core_8bit is 14 + 12 + 3 × 256 = 794, that is 26 + 768;
// info_4bit_count_300_capped stores 300 colours, which are capped at 256 entries, so it gets 54 +
// 1024 although 4 bits index only 16.
const BitmapCase kBitmapCases[] = {
    {"info_24bit", {.header_size = 40, .bit_count = 24}, 0x7A8, 54},
    {"info_24bit_two_ids", {.header_size = 40, .bit_count = 24}, 0x7A9, 54},
    {"info_32bit", {.header_size = 40, .bit_count = 32}, 0x7A8, 54},
    {"info_8bit_implicit_palette", {.header_size = 40, .bit_count = 8}, 0x7A8, 54 + 1024},
    {"info_8bit_short_palette", {.header_size = 40, .bit_count = 8, .colours_used = 16}, 0x7A8, 54 + 64},
    {"info_4bit", {.header_size = 40, .bit_count = 4}, 0x7A8, 54 + 64},
    {"info_4bit_count_300_capped", {.header_size = 40, .bit_count = 4, .colours_used = 300}, 0x7A8, 54 + 1024},
    {"info_1bit", {.header_size = 40, .bit_count = 1}, 0x7A8, 54 + 8},
    {"info_24bit_with_palette", {.header_size = 40, .bit_count = 24, .colours_used = 2}, 0x7A8, 54 + 8},
    {"info_16bit_bitfields", {.header_size = 40, .bit_count = 16, .compression = 3}, 0x7A8, 54 + 12},
    {"info_32bit_bitfields", {.header_size = 40, .bit_count = 32, .compression = 3}, 0x7A8, 54 + 12},
    {"v2_16bit_bitfields", {.header_size = 52, .bit_count = 16, .compression = 3}, 0x7A8, 66},
    {"v3_32bit_bitfields", {.header_size = 56, .bit_count = 32, .compression = 3}, 0x7A8, 70},
    {"os2_v2_8bit", {.header_size = 64, .bit_count = 8}, 0x7A8, 78 + 1024},
    {"v4_32bit_bitfields", {.header_size = 108, .bit_count = 32, .compression = 3}, 0x7A8, 122},
    {"v4_8bit", {.header_size = 108, .bit_count = 8}, 0x7A8, 122 + 1024},
    {"v5_24bit", {.header_size = 124, .bit_count = 24}, 0x7A8, 138},
    {"v5_32bit_bitfields", {.header_size = 124, .bit_count = 32, .compression = 3}, 0x7A9, 138},
    {"v5_4bit", {.header_size = 124, .bit_count = 4, .colours_used = 5}, 0x7A8, 138 + 20},
    {"core_24bit", {.header_size = 12, .height = 4, .bit_count = 24}, 0x7A8, 26},
    {"core_8bit", {.header_size = 12, .bit_count = 8}, 0x7A8, 26 + 768},
    {"core_1bit", {.header_size = 12, .width = 64, .height = 8, .bit_count = 1}, 0x7A8, 26 + 6},
};

class BitmapRecords : public ::testing::TestWithParam<BitmapCase> {};

TEST_P(BitmapRecords, RebuiltFilePointsAtThePixels) {
    const BitmapCase& c = GetParam();
    const ts::Dib dib = ts::make_dib(c.spec);
    // The hand count is checked against the writer before anything is extracted, so a mismatch
    // blames the table rather than the rebuild.
    ASSERT_EQ(14 + dib.pixels_at, c.expected_offset) << "writer and hand count disagree";

    ts::DelayStreamWriter writer;
    writer.image(ts::kBlipDib, c.instance, dib.bytes);
    const Outcome out = extract(writer.data());
    ASSERT_EQ(out.extraction.pictures.size(), 1u);
    const EmbeddedPicture& picture = out.extraction.pictures[0];
    EXPECT_EQ(picture.kind, PictureKind::Bmp);
    EXPECT_EQ(picture.record, 1u);
    EXPECT_TRUE(out.warnings.empty());

    const Bytes file = picture.data;
    // Only the 14-byte file header is added; every bitmap byte follows unchanged.
    ASSERT_EQ(file.size(), 14 + dib.bytes.size());
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    // The stored size equals the whole file because these files are far below the 0xFFFFFFFF
    // clamp.
    EXPECT_EQ(read_u32le(file, 2), file.size());
    EXPECT_EQ(read_u32le(file, 6), 0u);
    EXPECT_EQ(read_u32le(file, 10), c.expected_offset);
    EXPECT_TRUE(std::equal(dib.bytes.begin(), dib.bytes.end(), file.begin() + 14));
}

INSTANTIATE_TEST_SUITE_P(HeaderSizes, BitmapRecords, ::testing::ValuesIn(kBitmapCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct BadBitmapCase {
    const char* name;
    ByteVec dib;
};

// Pattern bytes with the first four replaced by header_size in little-endian order.
ByteVec dib_with_header_size(std::uint32_t header_size, std::size_t total) {
    ByteVec dib = pattern_bytes(total);
    for (int i = 0; i < 4; ++i) dib[i] = static_cast<std::uint8_t>(header_size >> (8 * i));
    return dib;
}

// Both DIBs are shorter than 50 bytes, so bmp_pixel_offset returns nothing and the record becomes
// a failure.
const BadBitmapCase kBadBitmapCases[] = {
    {"empty", {}},
    {"49_bytes", ts::make_dib({.header_size = 40, .width = 1, .height = 1, .bit_count = 24}).bytes},
};

class BadBitmapRecords : public ::testing::TestWithParam<BadBitmapCase> {};

TEST_P(BadBitmapRecords, FailWithTheBitmapReason) {
    ts::DelayStreamWriter writer;
    writer.image(ts::kBlipDib, 0x7A8, GetParam().dib);
    const Outcome out = extract(writer.data());
    EXPECT_TRUE(out.extraction.pictures.empty());
    ASSERT_EQ(out.extraction.failures.size(), 1u);
    // The label and the record field both number records from 1.
    EXPECT_EQ(out.extraction.failures[0],
              (PictureFailure{"DIB bitmap (record 1)", "embedded DIB header was too short or malformed to rebuild", 1}));
}

INSTANTIATE_TEST_SUITE_P(Damage, BadBitmapRecords, ::testing::ValuesIn(kBadBitmapCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Fifty bytes are all a bitmap needs to be rebuilt: a header of a size no bitmap header has, or one longer than
// the bytes that are left, still yields a file with every byte kept. An unknown header is read as the 40-byte
// layout (bit count at 14, colour count at 32), the pixels after it and the palette.
struct OddHeaderCase {
    const char* name;
    ByteVec dib;
    std::uint32_t expected_offset;
};

// Writes the bit count at 14 and the colour count at 32, and zeroes the compression at 16 so no
// masks are added.
ByteVec odd_header(std::uint32_t header_size, std::size_t total, std::uint16_t bit_count,
                   std::uint32_t colours_used) {
    ByteVec dib = dib_with_header_size(header_size, total);
    dib[14] = static_cast<std::uint8_t>(bit_count);
    dib[15] = static_cast<std::uint8_t>(bit_count >> 8);
    dib[16] = dib[17] = dib[18] = dib[19] = 0;
    for (int i = 0; i < 4; ++i) dib[32 + i] = static_cast<std::uint8_t>(colours_used >> (8 * i));
    return dib;
}

ByteVec cut(ByteVec dib, std::size_t size) {
    dib.resize(size);
    return dib;
}

// Worked examples: size 41 is unknown and read as 40, so an 8-bit header gets 14 + 40 + 1024;
// 0xFFFFFFFF is likewise read as 40. The cut V5 keeps its known size of 124 although only 100
// bytes remain, giving 138. The cut V2 gets no mask bytes, since masks are added only after a
// 40-byte header, so it gives 14 + 52 = 66.
const OddHeaderCase kOddHeaderCases[] = {
    {"header_size_0_24bit", odd_header(0, 200, 24, 0), 54},
    {"header_size_41_8bit", odd_header(41, 200, 8, 0), 54 + 1024},
    {"header_size_16_4bit_16_colours", odd_header(16, 200, 4, 16), 54 + 64},
    {"header_size_huge_24bit", odd_header(0xFFFFFFFF, 200, 24, 0), 54},
    {"v5_header_longer_than_the_bitmap",
     cut(ts::make_dib({.header_size = 124, .bit_count = 24}).bytes, 100), 138},
    {"v2_header_cut_at_fifty_bytes",
     cut(ts::make_dib({.header_size = 52, .bit_count = 16, .compression = 3}).bytes, 50), 66},
};

class OddHeaderBitmaps : public ::testing::TestWithParam<OddHeaderCase> {};

TEST_P(OddHeaderBitmaps, AreStillRebuiltWithEveryByte) {
    const OddHeaderCase& c = GetParam();
    ts::DelayStreamWriter writer;
    writer.image(ts::kBlipDib, 0x7A8, c.dib);
    const Outcome out = extract(writer.data());
    // Odd headers produce neither a failure nor a warning.
    EXPECT_TRUE(out.extraction.failures.empty());
    EXPECT_TRUE(out.warnings.empty());
    ASSERT_EQ(out.extraction.pictures.size(), 1u);
    const EmbeddedPicture& picture = out.extraction.pictures[0];
    EXPECT_EQ(picture.kind, PictureKind::Bmp);
    const Bytes file = picture.data;
    ASSERT_EQ(file.size(), 14 + c.dib.size());
    EXPECT_EQ(read_u32le(file, 2), file.size());
    EXPECT_EQ(read_u32le(file, 10), c.expected_offset);
    EXPECT_TRUE(std::equal(c.dib.begin(), c.dib.end(), file.begin() + 14));
}

INSTANTIATE_TEST_SUITE_P(Headers, OddHeaderBitmaps, ::testing::ValuesIn(kOddHeaderCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BitmapRebuild, FiftyBytesAreEnough) {
    ByteVec dib = ts::make_dib({.header_size = 40, .width = 1, .height = 1, .bit_count = 24}).bytes;
    // A 1×1 24-bit bitmap is only 44 bytes, so it is padded with zeros up to the 50-byte minimum.
    ASSERT_EQ(dib.size(), 44u);
    dib.resize(50, 0);
    EXPECT_TRUE(rebuild_bmp(dib).has_value());
    dib.pop_back();
    // One byte short of 50 is refused.
    EXPECT_FALSE(rebuild_bmp(dib).has_value());
}

// A bit count of 0 marks JPEG or PNG pixels inside the bitmap; they have no palette to step over.
TEST(BitmapRebuild, EmbeddedJpegPixelsHaveNoPalette) {
    ByteVec dib = ts::make_dib({.header_size = 40, .width = 8, .height = 8, .bit_count = 24}).bytes;
    dib[14] = 0;
    // With a bit count of 0, palette_entries returns 0, and compression 4 is neither 3 nor 6, so
    // no masks are added: 14 + 40 = 54.
    dib[16] = 4;  // BI_JPEG
    EXPECT_EQ(bmp_pixel_offset(dib), 54u);
}

}  // namespace
}  // namespace tw
