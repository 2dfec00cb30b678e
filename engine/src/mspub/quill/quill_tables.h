#pragma once
// The tables of a Quill stream that the story builder needs, read defensively: every count is capped, every
// record is checked against the end of the stream, and a short table yields the records before the damage.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/byte_reader.h"
#include "mspub/model/model.h"
#include "mspub/quill/quill_directory.h"

namespace tw {

// One character-format record of TXBT.
struct TxbtRun {
    std::uint32_t start = 0;   // UTF-16 units, counted over all stories
    std::uint32_t length = 0;
    std::uint8_t flags = 0;    // bit 0 bold, 1 italic, 2 underline, 3 colour, 4 size, 5 font
    std::uint16_t size_half_points = 0;
    std::uint16_t font = 0;
    Rgb colour{};
};

// One paragraph-alignment record of PLNT with an alignment below 4 (others are dropped when read).
struct PlntRun {
    std::uint32_t start = 0;
    std::uint32_t length = 0;
    std::uint8_t alignment = kAlignLeft;
};

inline constexpr std::size_t kQuillMaxFonts = 4096;
inline constexpr std::size_t kQuillMaxStories = 100000;
inline constexpr std::size_t kQuillMaxFormatRecords = 262144;

struct QuillTables {
    // One slot per font record read, in table position; empty when the record's name came out empty.
    std::vector<std::optional<std::string>> font_slots;
    std::vector<std::uint32_t> story_lengths;
    std::vector<std::uint32_t> story_ids;
    std::vector<TxbtRun> txbt;
    std::vector<PlntRun> plnt;
};

// Reads the font, story-length, story-id and format tables; only a truncated TXBT adds a warning.
QuillTables read_quill_tables(Bytes stream, const std::vector<QuillEntry>& entries,
                              std::vector<std::string>& warnings);

// The font names of the table in order, the empty ones left out.
std::vector<std::string> font_list(const QuillTables& tables);

}  // namespace tw
