/*
 * Compares EscherWriter's output byte for byte: container lengths patched on close, declared
 * lengths kept as given, client list lengths, and property-table instances.
 */
#include "testsupport/escher_writer/escher_writer.h"

#include <gtest/gtest.h>

namespace tw::testsupport {
namespace {

using V = std::vector<std::uint8_t>;

TEST(EscherWriter, ContainerLengthsCoverTheirNestedRecords) {
    EscherWriter w;
    w.open(kEscherDrawing).open(kEscherShape, 2).atom(kEscherShapeAtom, V{1, 2, 3}).close().close();
    const V out = w.finish();
    // Length 19 is the shape container's 8-byte header plus its 11 bytes; the shape container's 11
    // is the atom's 8-byte header plus 3 bytes of data.
    const V expected{0x0F, 0x00, 0x02, 0xF0, 19, 0, 0, 0,   // drawing container: 8 + 11 bytes of data
                     0x2F, 0x00, 0x04, 0xF0, 11, 0, 0, 0,   // shape container, instance 2
                     0x00, 0x00, 0x0A, 0xF0, 3, 0, 0, 0, 1, 2, 3};
    EXPECT_EQ(out, expected);
}

TEST(EscherWriter, DeclaredLengthsAreKeptAndFinishClosesEverything) {
    EscherWriter w;
    w.open(kEscherDrawing, 0, 1000).open(kEscherGroup).atom(0xF008, V{9}, 0, 77);
    const V out = w.finish();
    // That is 8 + 8 + 9 bytes: two container headers and an atom with one byte of data.
    ASSERT_EQ(out.size(), 25u);
    EXPECT_EQ(out[4], 0xE8);  // 1000 as declared
    EXPECT_EQ(out[5], 0x03);
    EXPECT_EQ(out[12], 9);    // group container closed by finish: one 9-byte atom
    // The atom keeps its declared 77, though only one byte follows it.
    EXPECT_EQ(out[20], 77);
}

TEST(EscherWriter, ClientRecordsCarryACountedListOfBlocks) {
    EscherWriter w;
    w.client_data(0x01020304).client_record(kEscherClientTextbox, block_u16(1, 7), 2);
    const V out = w.finish();
    // The client data's list length of 10 counts its own four bytes plus the six-byte block. The
    // text box keeps the declared 2, though 8 bytes follow.
    const V expected{0x00, 0x00, 0x11, 0xF0, 10, 0, 0, 0, 10, 0, 0, 0, 1, 0x20, 4, 3, 2, 1,
                     0x00, 0x00, 0x0D, 0xF0, 8, 0, 0, 0, 2, 0, 0, 0, 1, 0x10, 7, 0};
    EXPECT_EQ(out, expected);
}

TEST(EscherWriter, PropertyTablesCountTheirEntriesInTheInstance) {
    EscherWriter w;
    w.properties({{kPropPicture, 5}, {kPropFillPicture, 6}}, kEscherTertiaryProperties);
    const V out = w.finish();
    // Instance 2 from the two entries makes the first byte 0x20, and id 0x104 is written as 04 01.
    const V expected{0x20, 0x00, 0x22, 0xF1, 12, 0, 0, 0, 0x04, 0x01, 5, 0, 0, 0, 0x86, 0x01, 6, 0, 0, 0};
    EXPECT_EQ(out, expected);
}

}  // namespace
}  // namespace tw::testsupport
