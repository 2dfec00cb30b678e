// The match finder against a plain reference: the same search written as simply as it can be (a chain entry for
// every position, one byte compared at a time, every check spelt out). The real one takes shortcuts for speed;
// whatever they are, it must choose exactly the matches the reference chooses, at every position and for every
// length to beat, and cut the input into exactly the same tokens.

#include <gtest/gtest.h>

#include <algorithm>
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

}  // namespace
}  // namespace tw
