#pragma once
// The chunk directory of a Quill stream: a chain of blocks of 24-byte entries, each naming a chunk by four
// letters and giving its offset and length.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/byte_reader.h"

namespace tw {

struct QuillEntry {
    std::array<std::uint8_t, 4> name{};
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
};

// The chunks this reader uses. Real stores call the font table FONT; FNTS is accepted too, and wins.
inline constexpr std::string_view kChunkText = "TEXT";
inline constexpr std::string_view kChunkStoryLengths = "STRS";
inline constexpr std::string_view kChunkStoryIds = "SYID";
inline constexpr std::string_view kChunkFonts = "FNTS";
inline constexpr std::string_view kChunkFontsAlternative = "FONT";
inline constexpr std::string_view kChunkCharacterFormats = "TXBT";
inline constexpr std::string_view kChunkParagraphFormats = "PLNT";

inline constexpr std::uint64_t kQuillFirstBlock = 24;
inline constexpr std::size_t kQuillMaxBlocks = 64;
inline constexpr std::size_t kQuillMaxEntries = 4096;

// Walks the block chain from offset 24, appending directory warnings in walk order.
std::vector<QuillEntry> read_quill_directory(Bytes stream, std::vector<std::string>& warnings);

// The first entry of the given four-letter name, or null.
const QuillEntry* find_quill_chunk(const std::vector<QuillEntry>& entries, std::string_view name);

}  // namespace tw
