/*
 * Reads ContentsWriter and PropertyWriter output back through the engine's byte reader and
 * property-block parser. One test checks the header signature and version, that the first chunk
 * sits right after the header, that the header pointer plus 4 finds the trailer, and that the
 * trailer's blocks run exactly to the end of the stream. The other writes one block of each form
 * and checks each decodes with the expected value or span.
 */
#include "testsupport/contents_writer/contents_writer.h"

#include <gtest/gtest.h>

#include "common/byte_reader.h"
#include "mspub/property/property.h"

namespace tw::testsupport {
namespace {

TEST(ContentsWriter, HeaderPointsAtTheTrailerWhoseListHoldsTheReferences) {
    ContentsWriter w(0x2C, 0x0018);
    // The only chunk, so its offset must equal the header size.
    const std::uint32_t page = w.add_page({.shape_ids = {9}, .name = "A", .master = false}, 4);
    const std::vector<std::uint8_t> contents = w.build();
    const Bytes bytes(contents);

    // Read big-endian, the first four bytes show the signature with the 0x2C marker in the third
    // byte.
    EXPECT_EQ(read_u32be(bytes, 0), 0xE8AC2C00u);
    EXPECT_EQ(read_u16le(bytes, 12), 0x0018);
    EXPECT_EQ(page, kContentsHeaderSize);
    EXPECT_EQ(read_u32le(bytes, page), read_u32le(bytes, kContentsHeaderSize));  // the chunk's length field
    // Adding 4 undoes the minus 4 that build() applies when storing the pointer.
    const std::uint64_t trailer = *read_u32le(bytes, kTrailerPointerOffset) + 4;
    EXPECT_EQ(trailer, w.trailer_position());

    // Two leading 32-bit blocks, then the 0x90 list ending exactly at the stream's end.
    const auto first = read_property_block(bytes, trailer);
    ASSERT_TRUE(first);
    const auto second = read_property_block(bytes, first->end);
    ASSERT_TRUE(second);
    const auto list = read_property_block(bytes, second->end);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->type_code, 0x90);
    // No trailing blocks were set, so the list has to be the last thing in the stream.
    EXPECT_EQ(list->end, contents.size());
    const auto reference = read_property_block(bytes, children_start(*list));
    ASSERT_TRUE(reference);
    EXPECT_EQ(reference->type_code, 0x88);
    // The single reference must fill the list exactly, which checks the list's computed length.
    EXPECT_EQ(reference->end, list->end);
}

TEST(PropertyWriter, WritesEachFormTheReaderDecodes) {
    PropertyWriter p;
    // A container whose length field is 0, below the 4 its own field takes, must still be parsed
    // as ending at the buffer's end.
    p.u16(1, 0xBEEF).i32(2, -5).bare(3, 0x11).opaque(4, 0x38).container_with_length(5, PropertyWriter{}, 0);
    const Bytes bytes(p.bytes());
    const auto a = read_property_block(bytes, 0);
    const auto b = read_property_block(bytes, a->end);
    const auto c = read_property_block(bytes, b->end);
    const auto d = read_property_block(bytes, c->end);
    const auto e = read_property_block(bytes, d->end);
    ASSERT_TRUE(a && b && c && d && e);
    EXPECT_EQ(a->value, 0xBEEFu);
    EXPECT_EQ(static_cast<std::int32_t>(b->value), -5);
    // A bare block with an unlisted code carries no payload, and an 0x38 opaque block carries 16
    // bytes.
    EXPECT_EQ(c->end - c->start, 0u);
    EXPECT_EQ(d->end - d->start, 16u);
    EXPECT_EQ(e->end, p.size());
}

}  // namespace
}  // namespace tw::testsupport
