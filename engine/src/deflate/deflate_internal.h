#pragma once
// The encoder's stages, exposed for its own tests and benchmark only. Callers outside the module use deflate.h.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "common/byte_reader.h"

namespace tw::deflate_detail {

inline constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;
inline constexpr std::size_t kHashSize = 32768;
inline constexpr std::uint32_t kWindow = 32768;
inline constexpr std::uint32_t kMinMatch = 3;
inline constexpr std::uint32_t kMaxMatch = 258;
inline constexpr unsigned kMaxCandidates = 160;
inline constexpr std::size_t kTokensPerBlock = 16384;
inline constexpr std::size_t kMaxStoredPiece = 65535;
// CMF 78 (deflate, 32 KiB window), FLG 01 (no dictionary, check bits making 0x7801 a multiple of 31).
inline constexpr std::uint8_t kZlibHeader[2] = {0x78, 0x01};
// The tables store positions in 32 bits with the top bit meaning "empty", so only shorter inputs are compressed.
inline constexpr std::uint64_t kMaxCompressibleInput = std::uint64_t{1} << 31;

// One LZ77 output element. distance 0 marks a literal, whose byte is in value; otherwise value is the match length.
struct Token {
    std::uint16_t value;
    std::uint16_t distance;

    static Token literal(std::uint8_t byte) { return {byte, 0}; }
    static Token match(std::uint32_t length, std::uint32_t dist) {
        return {static_cast<std::uint16_t>(length), static_cast<std::uint16_t>(dist)};
    }
    bool is_literal() const { return distance == 0; }
    bool operator==(const Token&) const = default;
};

struct Match {
    std::uint32_t length;
    std::uint32_t distance;
    bool operator==(const Match&) const = default;
};

// The chain links of one position: link k (0 to 7) is the distance from it to the (k + 1)-th earlier position with
// the same hash. Any distance over kWindow (kFarBack when the sum would pass 16 bits, or when there is no such
// position) reaches out of every window that can still read the slot.
//
// Walking a chain one link at a time waits for every load before the next can start, and the walk is where the
// encoder spends its time. With eight links per slot one load brings the next eight candidates. The links are 16-bit
// lanes, link k in bits 16 * (k % 4) of words[k / 4], and a slot is always written whole.
inline constexpr unsigned kLinksPerSlot = 8;
inline constexpr std::uint32_t kFarBack = 0xFFFF;
struct ChainSlot {
    std::array<std::uint64_t, 2> words;

    std::uint32_t back(unsigned k) const {
        return static_cast<std::uint32_t>(words[k / 4] >> (16 * (k % 4))) & 0xFFFF;
    }
    bool operator==(const ChainSlot&) const = default;
};

// The links of a position whose previous position with the same hash lies gap (1 to kWindow) before it and has the
// links before: gap, then gap added to each of before's first seven links, each sum capped at kFarBack.
ChainSlot next_links(const ChainSlot& before, std::uint32_t gap);
// The same in plain 64-bit arithmetic, which next_links uses where the processor has no 16-bit vector lanes.
ChainSlot next_links_portable(const ChainSlot& before, std::uint32_t gap);

// Hash chains over the input: head holds the latest position of each 3-byte hash, and the chain slot of a
// position the links to the positions before it with the same hash.
//
// The slots of the last window's positions are kept in a ring indexed by position & chain_mask. A search at p only
// reads the slot of a candidate c that is at most kWindow behind p, and every position inserted so far lies before
// p: the next position to reuse c's slot, c + kWindow or later, is therefore not inserted yet. A smaller input gets
// a ring no longer than itself, where no slot is ever shared.
struct MatchTables {
    std::vector<std::uint32_t> head;
    std::vector<ChainSlot> chain;
    std::uint32_t chain_mask;

    explicit MatchTables(std::size_t input_size)
        : head(kHashSize, kEmpty), chain(ring_size(input_size)), chain_mask(ring_size(input_size) - 1) {}

    const ChainSlot& slot(std::uint32_t position) const { return chain[position & chain_mask]; }
    ChainSlot& slot(std::uint32_t position) { return chain[position & chain_mask]; }

private:
    static std::uint32_t ring_size(std::size_t input_size) {
        std::uint32_t size = 1;
        while (size < kWindow && size < input_size) {
            size <<= 1;
        }
        return size;
    }
};

std::uint32_t hash3(const std::uint8_t* p);
void insert_position(Bytes data, std::uint32_t position, MatchTables& tables);

// The longest match at position that is strictly longer than to_beat (and at least 3), nearest first among equals.
std::optional<Match> find_longest_match(Bytes data, std::uint32_t position, const MatchTables& tables,
                                        std::uint32_t to_beat);
// Cuts the input into literals and matches, with one step of lazy evaluation, a block's worth at a time so that
// the token list never needs more than one block of memory.
class Tokenizer {
public:
    explicit Tokenizer(Bytes data) : data_(data), tables_(data.size()) {}

    // Appends tokens to out until it holds at least count of them or the input is used up. A lazy step emits a
    // literal and a match together, so out may end one token past count.
    void fill(std::vector<Token>& out, std::size_t count);
    bool done() const { return next_ >= data_.size(); }

private:
    Bytes data_;
    MatchTables tables_;
    std::size_t next_ = 0;
};

// The whole input as tokens.
std::vector<Token> tokenize(Bytes data);

// Length-limited Huffman code lengths, one per frequency (at most 286 of them, the largest alphabet); always at least
// two non-zero lengths.
std::vector<std::uint8_t> build_code_lengths(std::span<const std::uint32_t> frequencies, unsigned limit);
// Canonical codes for code lengths; symbols of length 0 get code 0 and are never written.
std::vector<std::uint16_t> assign_canonical_codes(std::span<const std::uint8_t> lengths);

// One element of the run-length coded code lengths: a symbol 0-18 and the value of its extra bits.
struct CodeLengthSymbol {
    std::uint8_t symbol;
    std::uint8_t extra;
    bool operator==(const CodeLengthSymbol&) const = default;
};
std::vector<CodeLengthSymbol> run_length_code(std::span<const std::uint8_t> lengths);

// The zlib stream of stored blocks: valid for every input.
std::vector<std::uint8_t> build_stored_stream(Bytes data);
// The zlib stream of dynamic-Huffman blocks of at most kTokensPerBlock tokens each.
std::vector<std::uint8_t> build_compressed_stream(Bytes data);
// The length of build_stored_stream(data), known without building it.
std::size_t stored_stream_size(std::size_t input_size);
// The compressed stream when it is shorter than the stored one and inflates back to data; otherwise the stored
// stream, built only then, reporting the reason on standard error when TW_DEFLATE_DEBUG is set.
std::vector<std::uint8_t> choose_stream(Bytes data, std::vector<std::uint8_t> compressed);

std::uint32_t adler32(Bytes data);

}  // namespace tw::deflate_detail
