// LZ77 matching over hash chains of 3-byte prefixes, with one step of lazy evaluation.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "deflate/deflate_internal.h"

namespace tw::deflate_detail {

namespace {

// Bytes that agree at a and b, counted up to limit. Eight bytes are compared at once: matching is where the
// encoder spends its time, and long runs in pictures make the byte-by-byte loop the bottleneck.
std::uint32_t common_length(const std::uint8_t* a, const std::uint8_t* b, std::uint32_t limit) {
    std::uint32_t n = 0;
    while (n + 8 <= limit) {
        std::uint64_t x;
        std::uint64_t y;
        std::memcpy(&x, a + n, 8);
        std::memcpy(&y, b + n, 8);
        if (const std::uint64_t diff = x ^ y; diff != 0) {
            if constexpr (std::endian::native == std::endian::little) {
                return n + static_cast<std::uint32_t>(std::countr_zero(diff)) / 8;
            } else {
                return n + static_cast<std::uint32_t>(std::countl_zero(diff)) / 8;
            }
        }
        n += 8;
    }
    while (n < limit && a[n] == b[n]) {
        ++n;
    }
    return n;
}

bool is_empty(std::uint32_t position) { return (position & 0x80000000u) != 0; }

}  // namespace

std::uint32_t hash3(const std::uint8_t* p) {
    return ((static_cast<std::uint32_t>(p[0]) & 0x1Fu) << 10) ^ (static_cast<std::uint32_t>(p[1]) << 5) ^ p[2];
}

void insert_position(Bytes data, std::uint32_t position, MatchTables& tables) {
    const std::uint32_t h = hash3(data.data() + position);
    tables.chain[position] = tables.head[h];
    tables.head[h] = position;
}

std::optional<Match> find_longest_match(Bytes data, std::uint32_t position, const MatchTables& tables,
                                        std::uint32_t to_beat) {
    const std::size_t remaining = position < data.size() ? data.size() - position : 0;
    if (remaining < kMinMatch) {
        return std::nullopt;
    }
    std::uint32_t best = std::max<std::uint32_t>(to_beat, kMinMatch - 1);
    const auto limit = static_cast<std::uint32_t>(std::min<std::size_t>(remaining, kMaxMatch));
    if (best >= limit) {
        return std::nullopt;
    }
    const std::uint8_t* here = data.data() + position;
    const std::uint32_t lowest = position > kWindow ? position - kWindow : 0;
    std::uint32_t distance = 0;
    std::uint32_t candidate = tables.head[hash3(here)];
    for (unsigned examined = 0; examined < kMaxCandidates; ++examined) {
        if (is_empty(candidate) || candidate < lowest) {
            break;
        }
        const std::uint8_t* there = data.data() + candidate;
        // A candidate can only beat best if it agrees at index best, so most are dismissed with one comparison.
        if (there[best] == here[best]) {
            const std::uint32_t length = common_length(there, here, limit);
            if (length > best) {
                best = length;
                distance = position - candidate;
                if (best >= limit) {
                    break;
                }
            }
        }
        candidate = tables.chain[candidate];
    }
    if (distance == 0 || best < kMinMatch) {
        return std::nullopt;
    }
    return Match{best, distance};
}

void Tokenizer::step(std::vector<Token>& out) {
    const std::size_t n = data_.size();
    const std::size_t j = next_;
    if (n - j < kMinMatch) {
        out.push_back(Token::literal(data_[j]));
        next_ = j + 1;
        return;
    }
    const auto pos = static_cast<std::uint32_t>(j);
    std::optional<Match> match = find_longest_match(data_, pos, tables_, 0);
    insert_position(data_, pos, tables_);
    if (!match) {
        out.push_back(Token::literal(data_[j]));
        next_ = j + 1;
        return;
    }
    std::uint32_t start = pos;
    if (match->length < kMaxMatch && n - j >= kMinMatch + 1) {
        if (auto later = find_longest_match(data_, pos + 1, tables_, match->length)) {
            out.push_back(Token::literal(data_[j]));
            insert_position(data_, pos + 1, tables_);
            start = pos + 1;
            match = later;
        }
    }
    out.push_back(Token::match(match->length, match->distance));
    const std::size_t end = std::min<std::size_t>(std::size_t{start} + match->length, n - 2);
    for (std::size_t q = std::size_t{start} + 1; q < end; ++q) {
        insert_position(data_, static_cast<std::uint32_t>(q), tables_);
    }
    next_ = std::size_t{start} + match->length;
}

void Tokenizer::fill(std::vector<Token>& out, std::size_t count) {
    while (out.size() < count && !done()) {
        step(out);
    }
}

std::vector<Token> tokenize(Bytes data) {
    Tokenizer tokenizer(data);
    std::vector<Token> tokens;
    tokenizer.fill(tokens, SIZE_MAX);
    return tokens;
}

}  // namespace tw::deflate_detail
