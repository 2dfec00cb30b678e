// The match finder against a plain reference: the same search written as simply as it can be (a chain entry for
// every position, one byte compared at a time, every check spelt out). The real one takes shortcuts for speed;
// whatever they are, it must choose exactly the matches the reference chooses, at every position and for every
// length to beat, and cut the input into exactly the same tokens.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "deflate/deflate_internal.h"
#include "deflate/sample_data.h"

namespace tw {
namespace {

using namespace deflate_detail;
namespace samples = deflate_samples;
using Buffer = std::vector<std::uint8_t>;

class ReferenceMatcher {
public:
    explicit ReferenceMatcher(Bytes data) : data_(data), chain_(data.size(), kEmpty) {}

    void insert(std::uint32_t p) {
        const std::uint32_t h = hash(p);
        chain_[p] = head_[h];
        head_[h] = p;
    }

    std::optional<Match> longest(std::uint32_t p, std::uint32_t to_beat) const {
        const std::size_t remaining = data_.size() - p;
        if (remaining < 3) {
            return std::nullopt;
        }
        std::uint32_t best = std::max<std::uint32_t>(to_beat, 2);
        const auto limit = static_cast<std::uint32_t>(std::min<std::size_t>(remaining, 258));
        if (best >= limit) {
            return std::nullopt;
        }
        std::uint32_t distance = 0;
        std::uint32_t c = head_[hash(p)];
        for (unsigned examined = 0; examined < 160; ++examined) {
            const bool empty = (c & 0x80000000u) != 0;
            if (empty || std::uint64_t{c} + 32768 < p) {
                break;
            }
            if (data_[c + best] == data_[p + best]) {
                std::uint32_t n = 0;
                while (n < limit && data_[c + n] == data_[p + n]) {
                    ++n;
                }
                if (n > best) {
                    best = n;
                    distance = p - c;
                    if (best >= limit) {
                        break;
                    }
                }
            }
            c = chain_[c];
        }
        if (distance == 0 || best < 3) {
            return std::nullopt;
        }
        return Match{best, distance};
    }

    std::vector<Token> tokenize() {
        std::vector<Token> out;
        const std::size_t n = data_.size();
        std::size_t j = 0;
        while (j < n) {
            if (n - j < 3) {
                out.push_back(Token::literal(data_[j]));
                ++j;
                continue;
            }
            const auto p = static_cast<std::uint32_t>(j);
            std::optional<Match> match = longest(p, 0);
            insert(p);
            if (!match) {
                out.push_back(Token::literal(data_[j]));
                ++j;
                continue;
            }
            std::uint32_t start = p;
            if (match->length <= 257 && n - j >= 4) {
                if (const std::optional<Match> later = longest(p + 1, match->length)) {
                    out.push_back(Token::literal(data_[j]));
                    insert(p + 1);
                    start = p + 1;
                    match = later;
                }
            }
            out.push_back(Token::match(match->length, match->distance));
            for (std::size_t q = start + 1; q < std::min<std::size_t>(start + match->length, n - 2); ++q) {
                insert(static_cast<std::uint32_t>(q));
            }
            j = start + match->length;
        }
        return out;
    }

private:
    std::uint32_t hash(std::uint32_t p) const {
        return ((data_[p] & 0x1Fu) << 10) ^ (static_cast<std::uint32_t>(data_[p + 1]) << 5) ^ data_[p + 2];
    }

    Bytes data_;
    std::vector<std::uint32_t> head_ = std::vector<std::uint32_t>(32768, kEmpty);
    std::vector<std::uint32_t> chain_;
};

struct Sample {
    const char* name;
    Buffer (*make)();
};
void PrintTo(const Sample& s, std::ostream* os) { *os << s.name; }

// Each is longer than two windows, so that candidates fall out of reach, and each ends in every kind of tail.
const Sample kSamples[] = {
    {"text", [] { return samples::text_like(90000, 201); }},
    {"alphabet_2", [] { return samples::small_alphabet(70000, 2, 202); }},
    {"alphabet_4", [] { return samples::small_alphabet(70000, 4, 203); }},
    {"alphabet_16", [] { return samples::small_alphabet(70000, 16, 204); }},
    {"random", [] { return samples::random_bytes(70000, 205); }},
    {"mixed_runs", [] { return samples::mixed_runs(90000, 206); }},
    {"png_picture", [] { return samples::png_filtered(samples::picture_like(160, 150, 207), 480, 3); }},
    {"png_alpha", [] { return samples::png_filtered(samples::alpha_like(300, 250, 208), 300, 1); }},
    {"zeros", [] { return Buffer(70000, 0); }},
    {"rows_at_window", [] { return samples::png_filtered(samples::alpha_like(32767, 3, 209), 32767, 1, 0); }},
};

class AgainstReference : public testing::TestWithParam<Sample> {};

// Every position is searched with nothing to beat and with a length to beat drawn from 0 to 260, the tables
// growing one position at a time as the search moves on.
TEST_P(AgainstReference, SameMatchAtEveryPosition) {
    const Buffer data = GetParam().make();
    ReferenceMatcher reference(data);
    MatchTables tables(data.size());
    samples::Random rng(210);
    for (std::uint32_t p = 0; p + 2 < data.size(); ++p) {
        const std::uint32_t to_beat = rng.below(4) == 0 ? rng.below(261) : 0;
        ASSERT_EQ(find_longest_match(data, p, tables, to_beat), reference.longest(p, to_beat))
            << "position " << p << " to beat " << to_beat;
        reference.insert(p);
        insert_position(data, p, tables);
    }
    // Too few bytes left for any match, whatever the tables hold.
    for (std::uint32_t p = static_cast<std::uint32_t>(data.size()) - 2; p < data.size(); ++p) {
        EXPECT_EQ(find_longest_match(data, p, tables, 0), std::nullopt);
    }
}

TEST_P(AgainstReference, SameTokens) {
    const Buffer data = GetParam().make();
    EXPECT_EQ(tokenize(data), ReferenceMatcher(data).tokenize());
}

// Inputs of every length around the maximum match, and of every third length up to 300 bytes past 4,000, so that
// matches are cut short by the end of the input in every way.
TEST_P(AgainstReference, SameTokensForEveryNearbyLength) {
    const Buffer data = GetParam().make();
    const auto check = [&](std::size_t size) {
        const Buffer head(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(size));
        ASSERT_EQ(tokenize(head), ReferenceMatcher(head).tokenize()) << "size " << size;
    };
    for (std::size_t size = 1; size <= 280; ++size) {
        check(size);
    }
    for (std::size_t size = 4000; size <= 4300; size += 3) {
        check(size);
    }
}

INSTANTIATE_TEST_SUITE_P(Samples, AgainstReference, testing::ValuesIn(kSamples),
                         [](const testing::TestParamInfo<Sample>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------------------------
// Chain links: a position's links are the gap to the previous position with its hash, then that position's links
// one step further back, each capped at kFarBack.

ChainSlot slot_of(const std::array<std::uint32_t, kLinksPerSlot>& links) {
    ChainSlot slot{{0, 0}};
    for (unsigned k = 0; k < kLinksPerSlot; ++k) {
        slot.words[k / 4] |= std::uint64_t{links[k]} << (16 * (k % 4));
    }
    return slot;
}

struct LinkCase {
    const char* name;
    std::array<std::uint32_t, kLinksPerSlot> before;
    std::uint32_t gap;
    std::array<std::uint32_t, kLinksPerSlot> expected;
};
void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }

class NextLinks : public testing::TestWithParam<LinkCase> {};

TEST_P(NextLinks, AddTheGapAndCap) {
    const LinkCase& c = GetParam();
    EXPECT_EQ(next_links(slot_of(c.before), c.gap), slot_of(c.expected));
    EXPECT_EQ(next_links_portable(slot_of(c.before), c.gap), slot_of(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NextLinks,
    testing::Values(
        LinkCase{"near", {1, 2, 3, 4, 5, 6, 7, 8}, 3, {3, 4, 5, 6, 7, 8, 9, 10}},
        LinkCase{"previous_had_none", {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}, 9,
                 {9, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}},
        LinkCase{"whole_window", {32768, 32768, 40000, 65534, 65535, 1, 2, 3}, 32768,
                 {32768, 65535, 65535, 65535, 65535, 65535, 32769, 32770}},
        // Each lane carries on its own: a sum that passes 16 bits must not spill into the next lane.
        LinkCase{"lane_borders", {0x7FFF, 0x8000, 0x8001, 0xFFFE, 0x0001, 0x7FFF, 0xFFFF, 0x1234}, 0x8000,
                 {0x8000, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0x8001, 0xFFFF, 0xFFFF}},
        LinkCase{"exactly_16_bits", {0xFFFE, 0x0000, 0xFFFF, 0, 0, 0, 0, 0}, 1, {1, 0xFFFF, 1, 0xFFFF, 1, 1, 1, 1}}),
    [](const testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.name); });

TEST(NextLinks, VectorAndPlainFormsAgree) {
    samples::Random rng(211);
    for (int i = 0; i < 20000; ++i) {
        const ChainSlot before{{rng.next(), rng.next()}};
        const std::uint32_t gap = 1 + rng.below(32768);
        ASSERT_EQ(next_links(before, gap), next_links_portable(before, gap)) << "gap " << gap;
    }
}

}  // namespace
}  // namespace tw
