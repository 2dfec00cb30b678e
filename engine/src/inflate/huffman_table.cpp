#include "inflate/huffman_table.h"

#include <algorithm>

#include "inflate/deflate_format.h"

namespace tw::inflate_detail {
namespace {

using namespace deflate_format;

constexpr std::array<std::uint32_t, kLitLenSymbols> make_litlen_templates() {
    std::array<std::uint32_t, kLitLenSymbols> t{};
    for (std::uint32_t s = 0; s < kLitLenSymbols; ++s) {
        if (s < 256) {
            t[s] = make_entry(EntryKind::Literal, 0, 0, s);
        } else if (s == 256) {
            t[s] = make_entry(EntryKind::EndOfBlock, 0, 0, 0);
        } else if (s < 286) {
            t[s] = make_entry(EntryKind::Length, 0, kLengthExtra[s - 257], kLengthBase[s - 257]);
        } else {
            t[s] = make_entry(EntryKind::BadSymbol, 0, 0, 0);
        }
    }
    return t;
}

constexpr std::array<std::uint32_t, kDistSymbols> make_dist_templates() {
    std::array<std::uint32_t, kDistSymbols> t{};
    for (std::uint32_t s = 0; s < kDistSymbols; ++s) {
        t[s] = s < 30 ? make_entry(EntryKind::Distance, 0, kDistanceExtra[s], kDistanceBase[s])
                      : make_entry(EntryKind::BadSymbol, 0, 0, 0);
    }
    return t;
}

constexpr std::array<std::uint32_t, kCodeLenSymbols> make_codelen_templates() {
    std::array<std::uint32_t, kCodeLenSymbols> t{};
    for (std::uint32_t s = 0; s < kCodeLenSymbols; ++s) t[s] = make_entry(EntryKind::CodeLength, 0, 0, s);
    return t;
}

// The low `bits` bits of code, in reverse order: Huffman codes are sent most significant bit first, while
// the table is indexed by the stream's bits in arrival order.
constexpr std::uint32_t reverse_bits(std::uint32_t code, unsigned bits) {
    std::uint32_t r = 0;
    for (unsigned i = 0; i < bits; ++i) {
        r = (r << 1) | (code & 1);
        code >>= 1;
    }
    return r;
}

constexpr std::size_t kMaxSymbols = 320;

}  // namespace

const std::array<std::uint32_t, kLitLenSymbols> kLitLenTemplates = make_litlen_templates();
const std::array<std::uint32_t, kDistSymbols> kDistTemplates = make_dist_templates();
const std::array<std::uint32_t, kCodeLenSymbols> kCodeLenTemplates = make_codelen_templates();

bool build_decode_table(std::span<const std::uint8_t> lengths, std::span<const std::uint32_t> templates,
                        unsigned main_bits, std::span<std::uint32_t> table) {
    if (main_bits > kMaxMainBits) return false;  // a caller's mistake; the decoder's widths are asserted
    const std::size_t symbols = std::min({lengths.size(), templates.size(), kMaxSymbols});

    std::array<std::uint16_t, kMaxCodeLength + 1> count{};
    for (std::size_t s = 0; s < symbols; ++s) {
        if (lengths[s] > kMaxCodeLength) return false;
        ++count[lengths[s]];
    }
    count[0] = 0;

    // Symbols ordered by (code length, symbol value).
    std::array<std::uint16_t, kMaxCodeLength + 2> slot{};
    for (unsigned len = 1; len <= kMaxCodeLength; ++len) slot[len + 1] = slot[len] + count[len];
    std::array<std::uint16_t, kMaxSymbols> sorted{};
    for (std::size_t s = 0; s < symbols; ++s) {
        if (lengths[s] != 0) sorted[slot[lengths[s]]++] = static_cast<std::uint16_t>(s);
    }

    // The canonical first code and first sorted index of each length, as the bit-by-bit walk computes them.
    // 64 bits: an over-subscribed set pushes the first codes far past 2^15.
    std::array<std::uint64_t, kMaxCodeLength + 1> first{};
    std::array<std::uint64_t, kMaxCodeLength + 1> index{};
    std::uint64_t f = 0;
    std::uint64_t idx = 0;
    for (unsigned len = 1; len <= kMaxCodeLength; ++len) {
        first[len] = f;
        index[len] = idx;
        idx += count[len];
        f = (f + count[len]) * 2;
    }
    // One past the last code value of each length that fits in len bits.
    auto reachable_end = [&](unsigned len) {
        return std::min<std::uint64_t>(first[len] + count[len], std::uint64_t{1} << len);
    };
    // 15-bit patterns at or above this match no code.
    const std::uint64_t matched_end = first[kMaxCodeLength] + count[kMaxCodeLength];

    const std::size_t main_size = std::size_t{1} << main_bits;
    const unsigned sub_shift = kMaxCodeLength - main_bits;
    const std::uint32_t too_long = make_entry(EntryKind::TooLong, kMaxCodeLength, 0, 0);
    std::fill(table.begin(), table.begin() + static_cast<std::ptrdiff_t>(main_size), too_long);

    // Index bits of the subtable under each main prefix (as a code value, most significant bit first).
    std::array<std::uint8_t, std::size_t{1} << kMaxMainBits> sub_bits{};
    for (unsigned len = main_bits + 1; len <= kMaxCodeLength; ++len) {
        for (std::uint64_t c = first[len]; c < reachable_end(len); ++c) {
            const std::size_t prefix = static_cast<std::size_t>(c >> (len - main_bits));
            sub_bits[prefix] = std::max<std::uint8_t>(sub_bits[prefix], static_cast<std::uint8_t>(len - main_bits));
        }
    }
    if (matched_end < (std::uint64_t{1} << kMaxCodeLength) && (matched_end & ((std::uint64_t{1} << sub_shift) - 1)) != 0) {
        sub_bits[static_cast<std::size_t>(matched_end >> sub_shift)] = static_cast<std::uint8_t>(sub_shift);
    }
    std::size_t next_free = main_size;
    for (std::size_t prefix = 0; prefix < main_size; ++prefix) {
        if (sub_bits[prefix] == 0) continue;
        const std::size_t size = std::size_t{1} << sub_bits[prefix];
        table[reverse_bits(static_cast<std::uint32_t>(prefix), main_bits)] =
            make_entry(EntryKind::Subtable, main_bits, sub_bits[prefix], static_cast<std::uint32_t>(next_free));
        std::fill(table.begin() + static_cast<std::ptrdiff_t>(next_free),
                  table.begin() + static_cast<std::ptrdiff_t>(next_free + size), too_long);
        next_free += size;
    }

    for (unsigned len = 1; len <= kMaxCodeLength; ++len) {
        for (std::uint64_t c = first[len]; c < reachable_end(len); ++c) {
            // index[len] + (c - first[len]) < index[len] + count[len]: always one of the sorted symbols.
            const std::uint16_t symbol = sorted[static_cast<std::size_t>(index[len] + (c - first[len]))];
            const std::uint32_t entry = templates[symbol] | len;
            const std::uint32_t reversed = reverse_bits(static_cast<std::uint32_t>(c), len);
            if (len <= main_bits) {
                for (std::size_t i = reversed; i < main_size; i += std::size_t{1} << len) table[i] = entry;
            } else {
                const std::uint32_t link = table[reversed & (main_size - 1)];
                const std::size_t start = entry_value(link);
                const std::size_t size = std::size_t{1} << entry_extra(link);
                for (std::size_t i = reversed >> main_bits; i < size; i += std::size_t{1} << (len - main_bits)) {
                    table[start + i] = entry;
                }
            }
        }
    }
    return true;
}

}  // namespace tw::inflate_detail
