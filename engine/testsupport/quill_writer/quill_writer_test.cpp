// The writer's layout read back byte by byte, so reader tests can trust what a fixture holds.
#include "testsupport/quill_writer/quill_writer.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

// Little-endian read. The top byte is widened to 32 bits before the shift so the value never
// passes through a negative int.
std::uint32_t u32_at(const std::vector<std::uint8_t>& b, std::uint64_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
std::uint16_t u16_at(const std::vector<std::uint8_t>& b, std::uint64_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

// Three chunks at two per block: block 0 at 24 holds two entries and points at block 1, which
// holds the third entry and ends the chain.
TEST(QuillWriter, DirectoryChainAndEntriesPointAtTheChunks) {
    QuillDocument doc;
    doc.text = u"Hi";
    doc.story_lengths = std::vector<std::uint32_t>{2};
    doc.story_ids = std::vector<std::uint32_t>{5};
    const QuillStream s = doc.build({.entries_per_block = 2});
    ASSERT_EQ(s.block_offsets.size(), 2u);
    EXPECT_EQ(s.block_offsets[0], 24u);
    EXPECT_EQ(u16_at(s.bytes, 24 + 2), 2u);
    EXPECT_EQ(u32_at(s.bytes, 24 + 4), s.block_offsets[1]);
    EXPECT_EQ(u16_at(s.bytes, s.block_offsets[1] + 2), 1u);
    EXPECT_EQ(u32_at(s.bytes, s.block_offsets[1] + 4), 0xFFFFFFFFu);
    const char* names[] = {"TEXT", "STRS", "SYID"};
    for (std::size_t i = 0; i < 3; ++i) {
        const std::uint64_t e = s.entry_offsets[i];
        EXPECT_EQ(std::string(s.bytes.begin() + e + 2, s.bytes.begin() + e + 6), names[i]);
        EXPECT_EQ(u32_at(s.bytes, e + 16), s.chunk_offsets[i]);
    }
    // The TEXT length is counted in bytes, so two UTF-16 units make 4.
    EXPECT_EQ(u32_at(s.bytes, s.entry_offsets[0] + 20), 4u);
    EXPECT_EQ(u16_at(s.bytes, s.chunk_offsets[0]), u'H');
    // STRS: count, skip 8, marker, then the lengths at 4 + skip.
    EXPECT_EQ(u32_at(s.bytes, s.chunk_offsets[1]), 1u);
    // STRS lengths start at 4 + skip, which is byte 12 for the default skip.
    EXPECT_EQ(u32_at(s.bytes, s.chunk_offsets[1] + 12), 2u);
    // SYID: unread word, count, ids.
    EXPECT_EQ(u32_at(s.bytes, s.chunk_offsets[2] + 4), 1u);
    EXPECT_EQ(u32_at(s.bytes, s.chunk_offsets[2] + 8), 5u);
}

// FNTS for two names: slots at 20 and 24, and the first record at 28. The 10-byte "Ab" record puts
// the second record at 38, and the empty name adds 6 bytes.
TEST(QuillWriter, TablesHaveTheirRecordSizes) {
    const std::vector<std::u16string> fonts = {u"Ab", u""};
    const std::vector<std::uint8_t> fnts = quill_fnts_chunk(fonts);
    EXPECT_EQ(u32_at(fnts, 4), 2u);
    EXPECT_EQ(u16_at(fnts, 28), 2u);           // first record at 20 + 4 * count
    EXPECT_EQ(u16_at(fnts, 30), u'A');
    EXPECT_EQ(u16_at(fnts, 28 + 2 + 4 + 4), 0u);  // second record after name and 4 unread bytes
    EXPECT_EQ(fnts.size(), 28u + 10 + 6);

    const std::vector<QuillTxbtRecord> txbt = {{.start = 1, .length = 2, .flags = 0x21, .font = 3, .blue = 9}};
    // A count of 7 over a single record changes only the stored count; the chunk is still one
    // 18-byte record long.
    const std::vector<std::uint8_t> t = quill_txbt_chunk(txbt, 7);
    ASSERT_EQ(t.size(), 4u + 18);
    EXPECT_EQ(u32_at(t, 0), 7u);
    EXPECT_EQ(t[4 + 8], 0x21);
    EXPECT_EQ(u16_at(t, 4 + 12), 3u);
    EXPECT_EQ(t[4 + 16], 9);

    const std::vector<QuillPlntRecord> plnt = {{.start = 4, .length = 5, .alignment = 2}};
    const std::vector<std::uint8_t> p = quill_plnt_chunk(plnt);
    ASSERT_EQ(p.size(), 4u + 12);
    EXPECT_EQ(u32_at(p, 4), 4u);
    EXPECT_EQ(p[4 + 8], 2);
}

TEST(QuillWriter, OverridesAndDamage) {
    // The entry claims offset 1000 and length 3, while the data still lands right after the
    // directory.
    std::vector<QuillChunk> chunks = {{"TEXT", quill_text_chunk(u"abc"), 1000, 3}};
    QuillStream s = build_quill_stream(chunks);
    EXPECT_EQ(u32_at(s.bytes, s.entry_offsets[0] + 16), 1000u);
    EXPECT_EQ(u32_at(s.bytes, s.entry_offsets[0] + 20), 3u);
    // Pointing block 0 back at itself (offset 24) makes the chain loop; the pointer lives at byte
    // 24 + 4.
    s.set_next_block(0, 24);
    EXPECT_EQ(u32_at(s.bytes, 28), 24u);
    // Cutting the stream to 20 bytes leaves only part of the header.
    s.truncate(20);
    EXPECT_EQ(s.bytes.size(), 20u);
}

}  // namespace
}  // namespace tw
