#pragma once
// Lookup tables for canonical Huffman codes, as the block decoder reads them.
//
// The decoder peeks at the next bits of the stream (least significant bit = first bit in the stream) and
// indexes a main table with the low `main_bits` of them. An entry either decodes a symbol directly, or links
// to a subtable indexed by the bits that follow. Every entry is one 32-bit word:
//
//   bits  0-7   bits the entry stands for, counted from the start of the code: the code length (1-15); 15 for
//               a pattern that no code of length 1 to 15 matches; main_bits for a subtable link
//   bits  8-11  EntryKind
//   bits 12-15  extra bits that follow the code (length and distance symbols); index bits of a subtable link
//   bits 16-31  value: the literal byte, the length or distance base, the code-length symbol, or the index of
//               the first entry of the linked subtable
//
// Decoding a bit pattern through the table gives exactly what walking the code lengths 1 to 15 one bit at a
// time gives, for every set of lengths, over-subscribed and incomplete ones included:
//  - the codes of each length occupy a contiguous run of code values starting at the canonical first code;
//    code values past 2^len are unreachable and are left out;
//  - the runs of all lengths, scaled to 15 bits, tile the code space from 0 up to one end value; every 15-bit
//    pattern at or above it matches no code and decodes to a TooLong entry that stands for 15 bits, since the
//    bit-by-bit walk reads all 15 bits before it gives up.
// Because an entry's bit count depends only on the bits it stands for, a pattern padded with zeros past the end
// of the input decodes to an entry that claims more bits than the input holds exactly when the bit-by-bit walk
// would have run out of input. That is what lets the decoder look up whole patterns and still fail at the same
// point, with the same error, as a reader that takes one bit at a time.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace tw::inflate_detail {

enum class EntryKind : std::uint8_t {
    Literal,     // value = the byte
    Length,      // value = length base; extra bits follow
    EndOfBlock,
    BadSymbol,   // a literal/length symbol of 286 or more, or a distance symbol of 30 or more
    TooLong,     // no code of length 1 to 15 matches
    Subtable,    // value = first entry of the subtable, extra = its index bits
    Distance,    // value = distance base; extra bits follow
    CodeLength,  // value = the code-length symbol 0-18
};

constexpr std::uint32_t make_entry(EntryKind kind, std::uint32_t bits, std::uint32_t extra, std::uint32_t value) {
    return bits | (static_cast<std::uint32_t>(kind) << 8) | (extra << 12) | (value << 16);
}
constexpr unsigned entry_bits(std::uint32_t entry) { return entry & 0xFF; }
constexpr EntryKind entry_kind(std::uint32_t entry) { return static_cast<EntryKind>((entry >> 8) & 0xF); }
constexpr unsigned entry_extra(std::uint32_t entry) { return (entry >> 12) & 0xF; }
constexpr unsigned entry_value(std::uint32_t entry) { return entry >> 16; }

constexpr unsigned kMaxCodeLength = 15;
constexpr std::size_t kLitLenSymbols = 288;  // HLIT can name up to 288 lengths
constexpr std::size_t kDistSymbols = 32;     // HDIST up to 32
constexpr std::size_t kCodeLenSymbols = 19;

// Main-table widths. 10 bits decode every literal of typical blocks in one lookup while keeping the
// per-block table build (1,024 entries) cheap; all fixed-block codes fit without subtables.
constexpr unsigned kLitLenMainBits = 10;
constexpr unsigned kDistMainBits = 8;
constexpr unsigned kCodeLenMainBits = 7;  // code-length codes are at most 7 bits; only an incomplete code needs a subtable
constexpr unsigned kMaxMainBits = 11;
static_assert(kLitLenMainBits <= kMaxMainBits && kDistMainBits <= kMaxMainBits && kCodeLenMainBits <= kMaxMainBits);

// Room for the main table and every subtable. A subtable hangs off a main prefix only when a reachable code
// longer than main_bits starts with it, or when the prefix holds the end of the matched code space, so there
// are at most (symbols + 1) subtables of at most 2^(15 - main_bits) entries.
constexpr std::size_t table_capacity(unsigned main_bits, std::size_t symbols) {
    return (std::size_t{1} << main_bits) + (symbols + 1) * (std::size_t{1} << (kMaxCodeLength - main_bits));
}
constexpr std::size_t kLitLenTableSize = table_capacity(kLitLenMainBits, kLitLenSymbols);
constexpr std::size_t kDistTableSize = table_capacity(kDistMainBits, kDistSymbols);
constexpr std::size_t kCodeLenTableSize = table_capacity(kCodeLenMainBits, kCodeLenSymbols);

// Entry templates (bit count left 0) for each symbol of the three alphabets.
extern const std::array<std::uint32_t, kLitLenSymbols> kLitLenTemplates;
extern const std::array<std::uint32_t, kDistSymbols> kDistTemplates;
extern const std::array<std::uint32_t, kCodeLenSymbols> kCodeLenTemplates;

// Builds the table for one code from its code lengths (one per symbol; templates.size() >= lengths.size()).
// False when a length exceeds 15; table must hold table_capacity(main_bits, lengths.size()) entries.
bool build_decode_table(std::span<const std::uint8_t> lengths, std::span<const std::uint32_t> templates,
                        unsigned main_bits, std::span<std::uint32_t> table);

}  // namespace tw::inflate_detail
