/*
 * Writes a Quill chunk store as bytes. Each table helper turns its records into a little-endian
 * payload, QuillDocument::chunks gathers the tables that are present in a fixed order, and
 * build_quill_stream lays them out behind a 24-byte header. The directory is a chain of blocks
 * placed back to back, followed by every chunk's data in chunk order. The stream records where
 * each block, entry and payload landed, so tests can damage those spots afterwards through the
 * QuillStream helpers. Explicit counts, offsets and lengths replace only the stored numbers; the
 * bytes written never change with them.
 */
#include "testsupport/quill_writer/quill_writer.h"

#include <algorithm>

namespace tw {

namespace {

// The header is the 8-byte signature, then zeros up to 24 bytes. A block header is a marker, an
// entry count and the next block's offset, and each entry takes 24 bytes.
constexpr std::uint64_t kHeaderSize = 24;
constexpr std::uint64_t kBlockHeaderSize = 8;
constexpr std::uint64_t kEntrySize = 24;
// Next-block value stored in the last directory block.
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFF;

// Little-endian write at any offset. When the value would pass the end, the vector grows and the
// new bytes are zero, which lets the append helpers and the damage helpers share this function.
void put_u16_at(std::vector<std::uint8_t>& out, std::uint64_t offset, std::uint16_t value) {
    if (out.size() < offset + 2) out.resize(offset + 2);
    out[offset] = static_cast<std::uint8_t>(value);
    out[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

void put_u32_at(std::vector<std::uint8_t>& out, std::uint64_t offset, std::uint32_t value) {
    if (out.size() < offset + 4) out.resize(offset + 4);
    for (int i = 0; i < 4; ++i) out[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void append_u16(std::vector<std::uint8_t>& out, std::uint16_t value) { put_u16_at(out, out.size(), value); }
void append_u32(std::vector<std::uint8_t>& out, std::uint32_t value) { put_u32_at(out, out.size(), value); }

// An explicit count wins, even when it disagrees with the number of records actually written.
std::uint32_t count_or(std::optional<std::uint32_t> count, std::size_t actual) {
    return count ? *count : static_cast<std::uint32_t>(actual);
}

}  // namespace

// Raw UTF-16 units, low byte first, with no length prefix and no terminator, so a two-unit text
// gives exactly 4 bytes.
std::vector<std::uint8_t> quill_text_chunk(std::u16string_view text) {
    std::vector<std::uint8_t> out;
    out.reserve(text.size() * 2);
    for (const char16_t unit : text) append_u16(out, static_cast<std::uint16_t>(unit));
    return out;
}

std::vector<std::uint8_t> quill_strs_chunk(std::span<const std::uint32_t> lengths, std::optional<std::uint32_t> count,
                                           std::uint32_t skip) {
    std::vector<std::uint8_t> out;
    append_u32(out, count_or(count, lengths.size()));
    append_u32(out, skip);
    // Real stores carry a 0xFF marker word between the skip field and the lengths.
    if (skip >= 8) put_u32_at(out, 8, 0xFF);
    // The lengths start skip bytes after the skip field. With the default skip of 8 that is byte
    // 12, after the count, the skip and the marker. When no marker was written, the resize
    // zero-fills any gap.
    const std::uint64_t first = 4 + static_cast<std::uint64_t>(skip);
    if (out.size() < first) out.resize(first);
    for (std::size_t i = 0; i < lengths.size(); ++i) put_u32_at(out, first + 4 * i, lengths[i]);
    return out;
}

std::vector<std::uint8_t> quill_syid_chunk(std::span<const std::uint32_t> ids, std::optional<std::uint32_t> count) {
    std::vector<std::uint8_t> out;
    append_u32(out, 0);
    append_u32(out, count_or(count, ids.size()));
    for (const std::uint32_t id : ids) append_u32(out, id);
    return out;
}

std::vector<std::uint8_t> quill_fnts_chunk(std::span<const std::u16string> names, std::optional<std::uint32_t> count) {
    const std::uint32_t stored = count_or(count, names.size());
    // A 20-byte zero header with the count at byte 4, then one 4-byte slot per stored count, then
    // the name records. Example: two names give slots at 20 and 24 and the first record at 28.
    std::vector<std::uint8_t> out(20 + 4 * static_cast<std::uint64_t>(stored), 0);
    put_u32_at(out, 4, stored);
    std::uint64_t record = out.size();
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Each slot holds its record's position relative to byte 20, so the first of two records
        // stores 8. Names past the stored count get no slot, and slots past the names stay 0.
        if (i < stored) put_u32_at(out, 20 + 4 * i, static_cast<std::uint32_t>(record - 20));
        // Each record is the unit count, then the UTF-16 name, then the 4-byte trailer.
        append_u16(out, static_cast<std::uint16_t>(names[i].size()));
        for (const char16_t unit : names[i]) append_u16(out, static_cast<std::uint16_t>(unit));
        append_u32(out, 0x02010000);  // trailing record word, not read
        record = out.size();
    }
    return out;
}

std::vector<std::uint8_t> quill_txbt_chunk(std::span<const QuillTxbtRecord> records,
                                           std::optional<std::uint32_t> count) {
    std::vector<std::uint8_t> out;
    out.reserve(4 + 18 * records.size());
    append_u32(out, count_or(count, records.size()));
    // Each record is 18 bytes: start, length, flags, a zero byte, size, font, red, green, blue and
    // a zero byte. Flags sit at record byte 8, font at 12 and blue at 16.
    for (const QuillTxbtRecord& r : records) {
        append_u32(out, r.start);
        append_u32(out, r.length);
        out.push_back(r.flags);
        out.push_back(0);
        append_u16(out, r.size_half_points);
        append_u16(out, r.font);
        out.push_back(r.red);
        out.push_back(r.green);
        out.push_back(r.blue);
        out.push_back(0);
    }
    return out;
}

std::vector<std::uint8_t> quill_plnt_chunk(std::span<const QuillPlntRecord> records,
                                           std::optional<std::uint32_t> count) {
    std::vector<std::uint8_t> out;
    out.reserve(4 + 12 * records.size());
    append_u32(out, count_or(count, records.size()));
    // Each record is 12 bytes: start, length, alignment and three zero bytes.
    for (const QuillPlntRecord& r : records) {
        append_u32(out, r.start);
        append_u32(out, r.length);
        out.push_back(r.alignment);
        out.insert(out.end(), 3, 0);
    }
    return out;
}

void QuillStream::put_u16(std::uint64_t offset, std::uint16_t value) { put_u16_at(bytes, offset, value); }
void QuillStream::put_u32(std::uint64_t offset, std::uint32_t value) { put_u32_at(bytes, offset, value); }

// Only shortens the stream; a size at or past the end leaves it as it is.
void QuillStream::truncate(std::uint64_t size) {
    if (size < bytes.size()) bytes.resize(size);
}

// Rewrites the chain pointer at block byte 4. at() throws std::out_of_range for a block index the
// build never made.
void QuillStream::set_next_block(std::size_t block, std::uint32_t next_offset) {
    put_u32(block_offsets.at(block) + 4, next_offset);
}

// Changes only the stored count at block byte 2; the entries themselves stay where they are.
void QuillStream::set_block_entry_count(std::size_t block, std::uint16_t count) {
    put_u16(block_offsets.at(block) + 2, count);
}

QuillStream build_quill_stream(std::span<const QuillChunk> chunks, const QuillStreamOptions& options) {
    QuillStream stream;
    // An entries_per_block of 0 is treated as 1. Even an empty chunk list gets one block, which
    // holds no entries and ends the chain.
    const std::size_t per_block = std::max<std::size_t>(options.entries_per_block, 1);
    const std::size_t block_count = std::max<std::size_t>((chunks.size() + per_block - 1) / per_block, 1);

    std::vector<std::uint8_t>& out = stream.bytes;
    out.assign(kHeaderSize, 0);
    const std::string_view signature = "CHNKINK ";
    std::copy(signature.begin(), signature.end(), out.begin());

    // Directory blocks first, one after the other, then the chunk data.
    std::uint64_t position = kHeaderSize;
    // This first pass only measures, so each block's successor and each chunk's data offset are
    // known before any byte is written. Example: three chunks at two per block put block 0 at 24
    // (8 + 2 * 24 bytes), block 1 at 80 (8 + 24 bytes) and the first data at 112.
    for (std::size_t b = 0; b < block_count; ++b) {
        stream.block_offsets.push_back(position);
        const std::size_t first = b * per_block;
        const std::size_t in_block = first < chunks.size() ? std::min(per_block, chunks.size() - first) : 0;
        position += kBlockHeaderSize + kEntrySize * in_block;
    }
    std::uint64_t data_position = position;
    for (const QuillChunk& chunk : chunks) {
        stream.chunk_offsets.push_back(data_position);
        data_position += chunk.data.size();
    }
    // Sizing the whole stream now lets the second pass write by offset, leaving zeros in every
    // field it does not set.
    out.resize(data_position, 0);

    for (std::size_t b = 0; b < block_count; ++b) {
        const std::uint64_t block = stream.block_offsets[b];
        const std::size_t first = b * per_block;
        const std::size_t in_block = first < chunks.size() ? std::min(per_block, chunks.size() - first) : 0;
        // Block marker and entry count, then the next block's offset, or kEndOfChain for the last
        // block.
        put_u16_at(out, block, 0x01F8);
        put_u16_at(out, block + 2, static_cast<std::uint16_t>(in_block));
        put_u32_at(out, block + 4,
                   b + 1 < block_count ? static_cast<std::uint32_t>(stream.block_offsets[b + 1]) : kEndOfChain);
        for (std::size_t k = 0; k < in_block; ++k) {
            const QuillChunk& chunk = chunks[first + k];
            const std::uint64_t entry = block + kBlockHeaderSize + kEntrySize * k;
            stream.entry_offsets.push_back(entry);
            put_u16_at(out, entry, 0x0018);
            // Writes the name's first four bytes, padded with blanks; entry bytes 6 to 15 stay
            // zero.
            for (std::size_t c = 0; c < 4; ++c) out[entry + 2 + c] = c < chunk.name.size() ? chunk.name[c] : ' ';
            const std::uint64_t data = stream.chunk_offsets[first + k];
            // An override changes only what the entry claims; the data is still copied to its
            // computed position below.
            put_u32_at(out, entry + 16, chunk.offset ? *chunk.offset : static_cast<std::uint32_t>(data));
            put_u32_at(out, entry + 20,
                       chunk.length ? *chunk.length : static_cast<std::uint32_t>(chunk.data.size()));
            std::copy(chunk.data.begin(), chunk.data.end(), out.begin() + static_cast<std::ptrdiff_t>(data));
        }
    }
    return stream;
}

// Absent tables are skipped, so entry positions shift: without STRS, SYID becomes the second
// entry. The empty braces leave offset and length to be computed from the layout.
std::vector<QuillChunk> QuillDocument::chunks() const {
    std::vector<QuillChunk> out;
    if (text) out.push_back({"TEXT", quill_text_chunk(*text), {}, {}});
    if (story_lengths) out.push_back({"STRS", quill_strs_chunk(*story_lengths), {}, {}});
    if (story_ids) out.push_back({"SYID", quill_syid_chunk(*story_ids), {}, {}});
    if (fonts) out.push_back({"FNTS", quill_fnts_chunk(*fonts), {}, {}});
    if (txbt) out.push_back({"TXBT", quill_txbt_chunk(*txbt), {}, {}});
    if (plnt) out.push_back({"PLNT", quill_plnt_chunk(*plnt), {}, {}});
    return out;
}

QuillStream QuillDocument::build(const QuillStreamOptions& options) const {
    const std::vector<QuillChunk> list = chunks();
    return build_quill_stream(list, options);
}

}  // namespace tw
