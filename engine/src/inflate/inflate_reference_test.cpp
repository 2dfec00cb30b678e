// The decoder against a slow control that reads one bit at a time: damaged and truncated streams must fail at
// the same point with the same error, and every cap must cut at the same byte.
#include <gtest/gtest.h>

#include "inflate/inflate.h"
#include "inflate/inflate_test_support.h"

namespace tw {
namespace {

using namespace inflate_test;
using Stream = std::vector<std::uint8_t>;

struct Source {
    std::string name;
    Stream data;
};

// Streams that use every block type, subtables (long codes) and multi-block output.
std::vector<Source> raw_sources() {
    std::vector<Source> s;
    const auto text = text_like(6000, 11);
    const auto picture = picture_like(5000, 12);
    auto mixed = text;
    const auto noise = random_bytes(1500, 13);
    mixed.insert(mixed.end(), noise.begin(), noise.end());
    s.push_back({"dynamic text", zlib_compress_with(text, 9, Z_DEFAULT_STRATEGY, Wrap::Raw)});
    s.push_back({"fixed text", zlib_compress_with(text, 6, Z_FIXED, Wrap::Raw)});
    s.push_back({"stored", zlib_compress_with(Stream(text.begin(), text.begin() + 700), 0, Z_DEFAULT_STRATEGY, Wrap::Raw)});
    s.push_back({"rle picture", zlib_compress_with(picture, 6, Z_RLE, Wrap::Raw)});
    s.push_back({"huffman-only mixed", zlib_compress_with(mixed, 6, Z_HUFFMAN_ONLY, Wrap::Raw)});
    s.push_back({"dynamic mixed", zlib_compress_with(mixed, 1, Z_DEFAULT_STRATEGY, Wrap::Raw)});
    return s;
}

void expect_same(Bytes input, std::size_t cap, const std::string& what) {
    const auto fast = inflate_raw(input, cap);
    const auto slow = slow_inflate_raw(input, cap);
    ASSERT_EQ(fast, slow) << what << ": got " << describe(fast) << ", control " << describe(slow);
}

TEST(InflateVsControl, EveryTruncationIsUnexpectedEnd) {
    for (const auto& source : raw_sources()) {
        for (std::size_t n = 0; n < source.data.size(); ++n) {
            const Bytes cut(source.data.data(), n);
            const auto fast = inflate_raw(cut, 1 << 20);
            // A bit-at-a-time reader meets only the bits of a good stream before it runs out, so the control's
            // answer is always UnexpectedEnd; spot-check that it agrees.
            ASSERT_EQ(fast, InflateResult(std::unexpected(kUnexpectedEnd)))
                << source.name << " cut to " << n << " bytes: " << describe(fast);
            if (n % 61 == 0) {
                ASSERT_EQ(fast, slow_inflate_raw(cut, 1 << 20)) << source.name << " cut to " << n;
            }
        }
    }
}

TEST(InflateVsControl, TruncatedZlibStreams) {
    const auto packed = zlib_compress_with(text_like(3000, 14), 6, Z_DEFAULT_STRATEGY, Wrap::Zlib);
    for (std::size_t n = 0; n <= packed.size(); ++n) {
        const Bytes cut(packed.data(), n);
        const auto fast = zlib_decompress(cut, 1 << 20);
        ASSERT_EQ(fast, slow_zlib_decompress(cut, 1 << 20)) << "cut to " << n << ": " << describe(fast);
    }
}

TEST(InflateVsControl, EveryCap) {
    for (const auto& source : raw_sources()) {
        const auto full = slow_inflate_raw(source.data, 1 << 20);
        ASSERT_TRUE(full.has_value()) << source.name;
        // Every cap near the ends, and a spread in between.
        for (std::size_t cap = 0; cap <= full->size() + 1; cap += (cap < 300 || cap + 300 > full->size()) ? 1 : 97) {
            expect_same(source.data, cap, source.name + " cap " + std::to_string(cap));
        }
    }
}

// Random bit flips and byte changes reach the errors of every kind at every stage of a block.
TEST(InflateVsControl, DamagedStreams) {
    std::mt19937 rng(2024);
    const auto sources = raw_sources();
    for (int round = 0; round < 6000; ++round) {
        const auto& source = sources[static_cast<std::size_t>(round) % sources.size()];
        Stream damaged = source.data;
        const int flips = 1 + static_cast<int>(rng() % 4);
        for (int i = 0; i < flips; ++i) {
            // Damage concentrates near the start, where the block headers and code lengths are.
            const std::size_t span = rng() % 2 ? std::min<std::size_t>(damaged.size(), 80) : damaged.size();
            const std::size_t at = rng() % span;
            if (rng() % 3 == 0) damaged[at] = static_cast<std::uint8_t>(rng());
            else damaged[at] ^= static_cast<std::uint8_t>(1u << (rng() % 8));
        }
        const std::size_t cap = rng() % 4 == 0 ? rng() % 8000 : 1 << 20;
        expect_same(damaged, cap, source.name + " round " + std::to_string(round));
    }
}

// Random bytes after a forced dynamic-block header: code-length tables of every shape, over-subscribed and
// incomplete ones included.
TEST(InflateVsControl, RandomDynamicHeaders) {
    std::mt19937 rng(77);
    for (int round = 0; round < 20000; ++round) {
        Stream s = random_bytes(8 + rng() % 120, static_cast<std::uint32_t>(round));
        s[0] = static_cast<std::uint8_t>((s[0] & ~0x06) | 0x04);  // BTYPE 2
        expect_same(s, 1 << 16, "round " + std::to_string(round));
    }
}

}  // namespace
}  // namespace tw
