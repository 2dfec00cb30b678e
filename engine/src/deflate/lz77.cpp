// LZ77 matching over hash chains of 3-byte prefixes, with one step of lazy evaluation.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))
#include <emmintrin.h>
#endif

#include "deflate/deflate_internal.h"

namespace tw::deflate_detail {

namespace {

// The fast search reads whole words up to 8 bytes past the longest possible match; it runs only where that many
// bytes are left, and the careful one handles the last few hundred bytes of the input.
constexpr std::uint32_t kFastMargin = kMaxMatch + 8;

std::uint64_t load64(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

std::uint16_t load16(const std::uint8_t* p) {
    std::uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

// Index of the first differing byte of two 8-byte loads, given their non-zero difference.
std::uint32_t first_differing_byte(std::uint64_t diff) {
    if constexpr (std::endian::native == std::endian::little) {
        return static_cast<std::uint32_t>(std::countr_zero(diff)) / 8;
    } else {
        return static_cast<std::uint32_t>(std::countl_zero(diff)) / 8;
    }
}

// Bytes that agree at a and b, counted up to limit, eight at a time.
std::uint32_t common_length(const std::uint8_t* a, const std::uint8_t* b, std::uint32_t limit) {
    std::uint32_t n = 0;
    while (n + 8 <= limit) {
        if (const std::uint64_t diff = load64(a + n) ^ load64(b + n); diff != 0) {
            return n + first_differing_byte(diff);
        }
        n += 8;
    }
    while (n < limit && a[n] == b[n]) {
        ++n;
    }
    return n;
}

// common_length up to kMaxMatch where kFastMargin bytes are readable at a and b: the last word read starts at 256
// and ends at 263, so the count needs no check of its own against the end of the input.
std::uint32_t common_length_max(const std::uint8_t* a, const std::uint8_t* b) {
    for (std::uint32_t n = 0; n < kMaxMatch; n += 8) {
        if (const std::uint64_t diff = load64(a + n) ^ load64(b + n); diff != 0) {
            return std::min(n + first_differing_byte(diff), kMaxMatch);
        }
    }
    return kMaxMatch;
}

// The chain walk of find_longest_match, with length 0 standing for "no match". best starts as the length to beat
// (at least 2) and is below limit; Fast says that kFastMargin bytes are left at the position, so that limit is
// kMaxMatch.
//
// Only a candidate that agrees with the position at every index up to best can be longer than best, so comparing
// the two bytes at best - 1 and best dismisses most candidates before their length is counted. That never dismisses
// one that could win, and reads nothing the full count would not: best is below limit, and candidates lie before
// the position.
//
// An empty head has its top bit set and positions are below 2^31; a candidate taken too far back by a link goes
// below 0 or below the window. As signed numbers all of them compare less than the window's lowest position, so
// one test ends the walk for each.
template <bool Fast>
Match walk_chain(const std::uint8_t* base, std::uint32_t position, std::uint32_t first, std::uint32_t best,
                 std::uint32_t limit, const MatchTables& tables) {
    const std::uint8_t* here = base + position;
    const auto lowest = static_cast<std::int32_t>(position > kWindow ? position - kWindow : 0);
    std::uint32_t distance = 0;
    std::uint16_t wanted = load16(here + best - 1);
    // Looks at one candidate; true when best has reached limit and the walk is over.
    const auto examine = [&](std::uint32_t candidate) {
        const std::uint8_t* there = base + candidate;
        if (load16(there + best - 1) != wanted) {
            return false;
        }
        const std::uint32_t length = Fast ? common_length_max(there, here) : common_length(there, here, limit);
        if (length <= best) {
            return false;
        }
        best = length;
        distance = position - candidate;
        if (best >= limit) {
            return true;
        }
        wanted = load16(here + best - 1);
        return false;
    };
    const auto out_of_reach = [lowest](std::uint32_t candidate) {
        return static_cast<std::int32_t>(candidate) < lowest;
    };

    unsigned left = kMaxCandidates;
    // Looks at the candidate back from first; true when the walk is over.
    const auto visit = [&](std::uint64_t back) {
        const std::uint32_t candidate = first - static_cast<std::uint32_t>(back & 0xFFFF);
        return out_of_reach(candidate) || examine(candidate) || --left == 0;
    };
    // Each round looks at the first candidate of a slot and the seven its links give, then moves to the eighth.
    // The links are taken out of the two words with fixed shifts, so the slot stays in registers.
    while (!out_of_reach(first) && !examine(first) && --left != 0) {
        const ChainSlot slot = tables.slot(first);
        const std::uint64_t low = slot.words[0];
        const std::uint64_t high = slot.words[1];
        if (visit(low) || visit(low >> 16) || visit(low >> 32) || visit(low >> 48) || visit(high) ||
            visit(high >> 16) || visit(high >> 32)) {
            break;
        }
        first -= static_cast<std::uint32_t>(high >> 48);
    }
    return distance == 0 ? Match{0, 0} : Match{best, distance};
}

// find_longest_match for a position whose chain starts at first, the head entry of its hash; length 0 when there
// is no match.
Match search(Bytes data, std::uint32_t position, std::uint32_t first, std::uint32_t to_beat,
             const MatchTables& tables) {
    const std::size_t remaining = position < data.size() ? data.size() - position : 0;
    if (remaining < kMinMatch) {
        return {0, 0};
    }
    const std::uint32_t best = std::max<std::uint32_t>(to_beat, kMinMatch - 1);
    const auto limit = static_cast<std::uint32_t>(std::min<std::size_t>(remaining, kMaxMatch));
    if (best >= limit) {
        return {0, 0};
    }
    // A match found is longer than best, which is at least 2, so it is never shorter than kMinMatch.
    return remaining >= kFastMargin ? walk_chain<true>(data.data(), position, first, best, limit, tables)
                                    : walk_chain<false>(data.data(), position, first, best, limit, tables);
}

// Makes position, of hash h, the head of its chain; previous is the head entry it replaces.
//
// The links of a position are those of the previous one with the same hash, one step further back. That one's slot
// is read before this one is written: at a distance of exactly kWindow the two share a slot. From further back it
// may already be reused, but then every link is out of reach anyway.
void link(MatchTables& tables, std::uint32_t position, std::uint32_t h, std::uint32_t previous) {
    tables.head[h] = position;
    const std::uint32_t gap = position - previous;
    if ((previous & 0x80000000u) != 0 || gap > kWindow) {
        tables.slot(position).words = {~std::uint64_t{0}, ~std::uint64_t{0}};
    } else {
        tables.slot(position) = next_links(tables.slot(previous), gap);
    }
}

// gap (at most kWindow) added to each 16-bit lane of x, a lane that passes 16 bits giving kFarBack. Even and odd
// lanes are summed in separate 32-bit fields, where bit 16 of a field is its overflow.
std::uint64_t add_to_lanes(std::uint64_t x, std::uint32_t gap) {
    constexpr std::uint64_t kLowHalves = 0x0000FFFF0000FFFFull;
    constexpr std::uint64_t kFieldOnes = 0x0000000100000001ull;
    const std::uint64_t g = gap * kFieldOnes;
    const auto saturate = [](std::uint64_t fields) {
        const std::uint64_t overflow = (fields >> 16) & kFieldOnes;
        return (fields | overflow * 0xFFFF) & kLowHalves;
    };
    const std::uint64_t even = saturate((x & kLowHalves) + g);
    const std::uint64_t odd = saturate(((x >> 16) & kLowHalves) + g);
    return even | (odd << 16);
}

}  // namespace

ChainSlot next_links_portable(const ChainSlot& before, std::uint32_t gap) {
    // Links 0-3 are gap and gap plus before's links 0-2; links 4-7 add gap to its links 3-6.
    const std::uint64_t low = before.words[0] << 16;
    const std::uint64_t high = (before.words[1] << 16) | (before.words[0] >> 48);
    return ChainSlot{{add_to_lanes(low, gap), add_to_lanes(high, gap)}};
}

#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))
// One shift and one saturating add of eight 16-bit lanes; lane k of the register is link k, as x86 is
// little-endian.
ChainSlot next_links(const ChainSlot& before, std::uint32_t gap) {
    const __m128i links = _mm_loadu_si128(reinterpret_cast<const __m128i*>(before.words.data()));
    const __m128i sums = _mm_adds_epu16(_mm_slli_si128(links, 2), _mm_set1_epi16(static_cast<short>(gap)));
    ChainSlot out;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out.words.data()), sums);
    return out;
}
#else
ChainSlot next_links(const ChainSlot& before, std::uint32_t gap) { return next_links_portable(before, gap); }
#endif

std::uint32_t hash3(const std::uint8_t* p) {
    return ((static_cast<std::uint32_t>(p[0]) & 0x1Fu) << 10) ^ (static_cast<std::uint32_t>(p[1]) << 5) ^ p[2];
}

void insert_position(Bytes data, std::uint32_t position, MatchTables& tables) {
    const std::uint32_t h = hash3(data.data() + position);
    link(tables, position, h, tables.head[h]);
}

std::optional<Match> find_longest_match(Bytes data, std::uint32_t position, const MatchTables& tables,
                                        std::uint32_t to_beat) {
    if (position >= data.size() || data.size() - position < kMinMatch) {
        return std::nullopt;
    }
    const Match match = search(data, position, tables.head[hash3(data.data() + position)], to_beat, tables);
    if (match.length == 0) {
        return std::nullopt;
    }
    return match;
}

void Tokenizer::fill(std::vector<Token>& out, std::size_t count) {
    const std::uint8_t* base = data_.data();
    const std::size_t n = data_.size();
    std::size_t j = next_;
    while (out.size() < count && j < n) {
        if (n - j < kMinMatch) {
            out.push_back(Token::literal(base[j]));
            ++j;
            continue;
        }
        // The search at j and the insertion of j share the hash and the head entry. A head out of reach (as it
        // mostly is in data that does not repeat) leaves nothing to search.
        const auto pos = static_cast<std::uint32_t>(j);
        const std::uint32_t h = hash3(base + pos);
        const std::uint32_t previous = tables_.head[h];
        Match match{0, 0};
        const std::uint32_t lowest = pos - std::min(pos, kWindow);
        if (previous >= lowest && previous < pos) {
            // The walk would end at once if the head differs in its first three bytes (a hash shared by other
            // bytes) and its first link leads out of the window: no match can be longer than 2 then.
            const bool lone_stranger =
                (load16(base + previous) != load16(base + pos) || base[previous + 2] != base[pos + 2]) &&
                static_cast<std::int32_t>(previous - tables_.slot(previous).back(0)) <
                    static_cast<std::int32_t>(lowest);
            if (!lone_stranger) {
                match = search(data_, pos, previous, 0, tables_);
            }
        }
        link(tables_, pos, h, previous);
        if (match.length == 0) {
            out.push_back(Token::literal(base[j]));
            ++j;
            continue;
        }
        std::uint32_t start = pos;
        if (match.length < kMaxMatch && n - j >= kMinMatch + 1) {
            const std::uint32_t h_next = hash3(base + pos + 1);
            const std::uint32_t previous_next = tables_.head[h_next];
            if (const Match later = search(data_, pos + 1, previous_next, match.length, tables_); later.length != 0) {
                out.push_back(Token::literal(base[j]));
                link(tables_, pos + 1, h_next, previous_next);
                start = pos + 1;
                match = later;
            }
        }
        out.push_back(Token::match(match.length, match.distance));
        // The positions inside the match, their hashes rolled on one byte at a time: shifting a hash by 5 bits
        // drops its first byte's 5 bits and leaves the next two in their places. Each position's third byte
        // exists, since end is at most n - 2.
        const std::size_t end = std::min<std::size_t>(std::size_t{start} + match.length, n - 2);
        std::size_t q = std::size_t{start} + 1;
        if (q < end) {
            std::uint32_t hq = hash3(base + q);
            for (;;) {
                link(tables_, static_cast<std::uint32_t>(q), hq, tables_.head[hq]);
                if (++q >= end) {
                    break;
                }
                hq = ((hq << 5) ^ base[q + 2]) & (kHashSize - 1);
            }
        }
        j = std::size_t{start} + match.length;
    }
    next_ = j;
}

std::vector<Token> tokenize(Bytes data) {
    Tokenizer tokenizer(data);
    std::vector<Token> tokens;
    tokenizer.fill(tokens, SIZE_MAX);
    return tokens;
}

}  // namespace tw::deflate_detail
