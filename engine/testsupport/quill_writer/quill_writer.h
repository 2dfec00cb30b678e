#pragma once
// Builds synthetic Quill text stores (the stream Quill/QuillSub/CONTENTS) for tests and fuzz seeds: the chunk
// directory and the TEXT, STRS, SYID, FNTS, TXBT and PLNT tables, written from the file format. Every count,
// offset and length that a reader trusts can be overridden, and the finished stream can be damaged in place.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

struct QuillTxbtRecord {
    std::uint32_t start = 0;
    std::uint32_t length = 0;
    std::uint8_t flags = 0;  // bit 0 bold, 1 italic, 2 underline, 3 colour, 4 size, 5 font
    std::uint16_t size_half_points = 0;
    std::uint16_t font = 0;
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};

struct QuillPlntRecord {
    std::uint32_t start = 0;
    std::uint32_t length = 0;
    std::uint8_t alignment = 0;
};

inline constexpr std::uint8_t kTxbtBold = 0x01;
inline constexpr std::uint8_t kTxbtItalic = 0x02;
inline constexpr std::uint8_t kTxbtUnderline = 0x04;
inline constexpr std::uint8_t kTxbtColour = 0x08;
inline constexpr std::uint8_t kTxbtSize = 0x10;
inline constexpr std::uint8_t kTxbtFont = 0x20;

// Chunk payloads. A `count` overrides the stored record count (the records written stay as given).
std::vector<std::uint8_t> quill_text_chunk(std::u16string_view text);
std::vector<std::uint8_t> quill_strs_chunk(std::span<const std::uint32_t> lengths,
                                           std::optional<std::uint32_t> count = std::nullopt,
                                           std::uint32_t skip = 8);
std::vector<std::uint8_t> quill_syid_chunk(std::span<const std::uint32_t> ids,
                                           std::optional<std::uint32_t> count = std::nullopt);
std::vector<std::uint8_t> quill_fnts_chunk(std::span<const std::u16string> names,
                                           std::optional<std::uint32_t> count = std::nullopt);
std::vector<std::uint8_t> quill_txbt_chunk(std::span<const QuillTxbtRecord> records,
                                           std::optional<std::uint32_t> count = std::nullopt);
std::vector<std::uint8_t> quill_plnt_chunk(std::span<const QuillPlntRecord> records,
                                           std::optional<std::uint32_t> count = std::nullopt);

// One directory entry and the bytes it points at. `offset` and `length` override what the entry stores
// (the data is still written); `name` is written as its first four bytes, padded with blanks.
struct QuillChunk {
    std::string name;
    std::vector<std::uint8_t> data;
    std::optional<std::uint32_t> offset;
    std::optional<std::uint32_t> length;
};

struct QuillStreamOptions {
    std::size_t entries_per_block = 16;  // the directory is split into a chain of blocks of this many entries
};

struct QuillStream {
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint64_t> block_offsets;   // directory blocks in chain order
    std::vector<std::uint64_t> entry_offsets;   // directory entries in order
    std::vector<std::uint64_t> chunk_offsets;   // where each chunk's data was written

    // Damage helpers; writes past the end grow the stream.
    void put_u16(std::uint64_t offset, std::uint16_t value);
    void put_u32(std::uint64_t offset, std::uint32_t value);
    void truncate(std::uint64_t size);
    void set_next_block(std::size_t block, std::uint32_t next_offset);
    void set_block_entry_count(std::size_t block, std::uint16_t count);
};

QuillStream build_quill_stream(std::span<const QuillChunk> chunks, const QuillStreamOptions& options = {});

// A whole store described by its tables; absent tables get no chunk.
struct QuillDocument {
    std::optional<std::u16string> text;
    std::optional<std::vector<std::uint32_t>> story_lengths;
    std::optional<std::vector<std::uint32_t>> story_ids;
    std::optional<std::vector<std::u16string>> fonts;
    std::optional<std::vector<QuillTxbtRecord>> txbt;
    std::optional<std::vector<QuillPlntRecord>> plnt;

    // The chunks in the order TEXT, STRS, SYID, FNTS, TXBT, PLNT.
    std::vector<QuillChunk> chunks() const;
    QuillStream build(const QuillStreamOptions& options = {}) const;
};

}  // namespace tw
