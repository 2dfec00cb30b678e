// The decoder against zlib's compressor: every level and strategy, raw and wrapped, on synthetic and real data.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "inflate/inflate.h"
#include "inflate/inflate_test_support.h"

namespace tw {
namespace {

using namespace inflate_test;

// A named input for the round-trip tests; the name is carried into every failure message so a
// failing case can be told apart.
struct Sample {
    std::string name;
    std::vector<std::uint8_t> data;
};

// Covers the edge inputs: no bytes at all, a single byte, incompressible random data, text-like
// and picture-like data, and a long zero run that compresses to long matches.
std::vector<Sample> synthetic_samples() {
    std::vector<Sample> s;
    s.push_back({"empty", {}});
    s.push_back({"one byte", {0x41}});
    s.push_back({"random", random_bytes(70'000, 1)});
    s.push_back({"text", text_like(150'000, 2)});
    s.push_back({"picture", picture_like(150'000, 3)});
    s.push_back({"zeros", std::vector<std::uint8_t>(100'000, 0)});
    // Periods 1 to 9 exercise every short-distance copy path.
    std::vector<std::uint8_t> periodic;
    // Nine blocks of 3000 bytes, 27,000 bytes in all; block p repeats the first p letters, so
    // period 3 gives "abcabc...", which the compressor turns into copies at distance 3.
    for (unsigned period = 1; period < 10; ++period) {
        for (unsigned i = 0; i < 3000; ++i) periodic.push_back(static_cast<std::uint8_t>('a' + i % period));
    }
    s.push_back({"short periods", periodic});
    return s;
}

struct Strategy {
    const char* name;
    int value;
};
// The five zlib strategies; huffman-only emits no matches, rle only distance-one matches, and
// fixed forces the fixed Huffman codes, so each drives a different decoder path.
constexpr Strategy kStrategies[] = {{"default", Z_DEFAULT_STRATEGY},
                                    {"filtered", Z_FILTERED},
                                    {"huffman-only", Z_HUFFMAN_ONLY},
                                    {"rle", Z_RLE},
                                    {"fixed", Z_FIXED}};

// Compresses the data once per wrapping and decodes with the matching entry point, giving the true
// size as the expected output size. A failed ASSERT here returns only from this helper, so the
// caller's loops go on to the next case.
void expect_round_trip(const std::vector<std::uint8_t>& data, int level, int strategy, const std::string& what) {
    for (Wrap wrap : {Wrap::Raw, Wrap::Zlib}) {
        const auto packed = zlib_compress_with(data, level, strategy, wrap);
        // A deflate stream always holds at least its final block, even for empty input, so an
        // empty result means compression itself failed.
        ASSERT_FALSE(packed.empty()) << what;
        const auto out = wrap == Wrap::Raw ? inflate_raw(packed, data.size()) : zlib_decompress(packed, data.size());
        ASSERT_TRUE(out.has_value()) << what << (wrap == Wrap::Raw ? " raw: " : " zlib: ") << describe(out);
        EXPECT_TRUE(*out == data) << what << (wrap == Wrap::Raw ? " raw" : " zlib") << ": output differs";
    }
}

// 7 samples times 10 levels times 5 strategies times 2 wrappings gives 700 decodes; at level 0
// every strategy yields stored blocks.
TEST(InflateAgainstZlib, EveryLevelAndStrategy) {
    for (const auto& sample : synthetic_samples()) {
        for (int level = 0; level <= 9; ++level) {
            for (const auto& strategy : kStrategies) {
                expect_round_trip(sample.data, level, strategy.value,
                                  sample.name + " level " + std::to_string(level) + " " + strategy.name);
            }
        }
    }
}

// Flushes put non-final blocks of every type mid-stream: empty stored blocks after a sync or full flush,
// empty fixed blocks after a partial flush, so block boundaries fall at arbitrary bit positions.
TEST(InflateAgainstZlib, FlushedStreams) {
    // Fed in 777-byte slices: 77 full slices cover 59,829 bytes and the last call carries the
    // remaining 171 bytes with Z_FINISH.
    const auto data = text_like(60'000, 4);
    for (int flush : {Z_SYNC_FLUSH, Z_FULL_FLUSH, Z_PARTIAL_FLUSH, Z_BLOCK}) {
        z_stream z{};
        // Negative windowBits asks for raw deflate without a zlib header, which is what
        // inflate_raw expects.
        ASSERT_EQ(deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
        // The 4096 spare bytes hold the flush markers that deflateBound does not count; the whole
        // stream must fit, because avail_out is never refilled.
        std::vector<std::uint8_t> packed(deflateBound(&z, data.size()) + 4096);
        z.next_out = packed.data();
        z.avail_out = static_cast<uInt>(packed.size());
        for (std::size_t pos = 0; pos < data.size(); pos += 777) {
            const std::size_t n = std::min<std::size_t>(777, data.size() - pos);
            z.next_in = const_cast<Bytef*>(data.data() + pos);
            z.avail_in = static_cast<uInt>(n);
            const bool last = pos + n == data.size();
            ASSERT_NE(deflate(&z, last ? Z_FINISH : flush), Z_STREAM_ERROR);
        }
        // total_out is the number of bytes deflate wrote, so this trims the unused tail.
        packed.resize(z.total_out);
        deflateEnd(&z);
        const auto out = inflate_raw(packed, data.size());
        ASSERT_TRUE(out.has_value()) << "flush " << flush << ": " << describe(out);
        EXPECT_TRUE(*out == data) << "flush " << flush;
    }
}

// Skips when the corpus directory is missing or holds no regular files; the error_code overloads
// keep a missing or unreadable directory from throwing.
TEST(InflateAgainstZlib, CorpusFiles) {
    const std::filesystem::path corpus(TW_CORPUS_DIR);
    std::error_code ec;
    if (!std::filesystem::is_directory(corpus, ec)) GTEST_SKIP() << "no corpus at " << corpus;
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(corpus, ec)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Each corpus file is decoded eight times: levels 1, 6 and 9 with the default strategy
        // plus level 6 with fixed codes, each raw and zlib-wrapped.
        for (int level : {1, 6, 9}) {
            expect_round_trip(data, level, Z_DEFAULT_STRATEGY, entry.path().string() + " level " + std::to_string(level));
        }
        expect_round_trip(data, 6, Z_FIXED, entry.path().string() + " fixed");
        ++files;
    }
    if (files == 0) GTEST_SKIP() << "corpus is empty";
}

}  // namespace
}  // namespace tw
