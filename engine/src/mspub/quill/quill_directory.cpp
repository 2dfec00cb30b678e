/*
 * Reads the directory of a Quill stream and finds chunks in it by name. The directory is a chain
 * of blocks starting at kQuillFirstBlock; each block has an 8-byte header, with the entry count at
 * +2 and the next block's offset at +4, followed by 24-byte entries. The walk ends at 0xFFFFFFFF,
 * at a block seen before, at a header out of bounds, or after kQuillMaxBlocks blocks, and every
 * stop but the first and last adds a warning. No more than kQuillMaxEntries entries are kept,
 * counted over all blocks.
 */
#include "mspub/quill/quill_directory.h"

#include <algorithm>
#include <unordered_set>

#include "mspub/quill/quill_messages.h"

namespace tw {

namespace {

constexpr std::uint64_t kBlockHeaderSize = 8;
constexpr std::uint64_t kEntrySize = 24;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFF;

// An entry holds a 4-byte name at +2, an offset at +16 and a length at +20; the other bytes are
// not read.
QuillEntry read_entry(Bytes stream, std::uint64_t at) {
    QuillEntry entry;
    for (std::size_t i = 0; i < 4; ++i) entry.name[i] = read_u8(stream, at + 2 + i).value_or(0);
    entry.offset = read_u32le(stream, at + 16).value_or(0);
    entry.length = read_u32le(stream, at + 20).value_or(0);
    return entry;
}

}  // namespace

std::vector<QuillEntry> read_quill_directory(Bytes stream, std::vector<std::string>& warnings) {
    std::vector<QuillEntry> entries;
    // The first block's own offset is deliberately not remembered: a chain that leads back to it reads it once
    // more before the repeat is noticed, which costs one block and keeps cycle reporting uniform.
    std::unordered_set<std::uint64_t> visited;
    std::uint64_t block = kQuillFirstBlock;
    for (std::size_t blocks_read = 0; blocks_read < kQuillMaxBlocks; ++blocks_read) {
        if (!in_bounds(stream, block, kBlockHeaderSize)) {
            warnings.emplace_back(quill_messages::kDirectoryTruncated);
            break;
        }
        // Dereferencing is sound because the in_bounds check above covers the whole 8-byte header.
        const std::uint16_t count = *read_u16le(stream, block + 2);
        const std::uint32_t next = *read_u32le(stream, block + 4);
        // Once the entry cap is reached, further blocks are still walked, but they add no entries.
        for (std::uint64_t k = 0; k < count && entries.size() < kQuillMaxEntries; ++k) {
            const std::uint64_t at = block + kBlockHeaderSize + kEntrySize * k;
            if (!in_bounds(stream, at, kEntrySize)) {
                warnings.emplace_back(quill_messages::kEntryListTruncated);
                break;
            }
            entries.push_back(read_entry(stream, at));
        }
        if (next == kEndOfChain) break;
        if (!visited.insert(next).second) {
            warnings.emplace_back(quill_messages::kDirectoryCycle);
            break;
        }
        block = next;
    }
    return entries;
}

// Returns the first entry whose four name bytes equal name, or nullptr for a name of any other
// length. The pointer points into entries and is valid only while that vector is unchanged.
const QuillEntry* find_quill_chunk(const std::vector<QuillEntry>& entries, std::string_view name) {
    if (name.size() != 4) return nullptr;
    const auto it = std::find_if(entries.begin(), entries.end(), [&](const QuillEntry& e) {
        return std::equal(e.name.begin(), e.name.end(), name.begin(),
                          [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); });
    });
    return it == entries.end() ? nullptr : &*it;
}

}  // namespace tw
