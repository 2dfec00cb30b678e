/*
 * Tests the DEFLATE encoder from several sides: whole streams that must inflate back through zlib
 * and through the project's own decoder, the LZ77 tokenizer and match finder, Huffman code lengths
 * and canonical codes, run-length coding of code lengths, block headers read back bit by bit, and
 * the standard-error reports printed when the encoder falls back to a stored stream. Two helpers,
 * replay and token_at, let tokenizer tests check matches by byte position rather than by index in
 * the token list. Samples are built by function pointers only when their case runs. The
 * Diagnostics fixture sets TW_DEFLATE_DEBUG before each test and removes it after.
 */
#include "deflate/deflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <queue>
#include <string>
#include <string_view>

#include "deflate/deflate_internal.h"
#include "deflate/sample_data.h"
#include "inflate/inflate.h"

namespace tw {
namespace {

using namespace deflate_detail;
using Buffer = std::vector<std::uint8_t>;

Buffer bytes_of(std::string_view text) { return Buffer(text.begin(), text.end()); }

// zlib as the independent check that a stream is valid and holds exactly the expected bytes.
bool zlib_inflates_to(const Buffer& stream, const Buffer& expected) {
    // The spare byte lets a too-long output show up: one extra byte fills it and then fails the
    // comparison, and more than one overflows the buffer so uncompress2 does not return Z_OK.
    Buffer out(expected.size() + 1);
    uLongf out_len = static_cast<uLongf>(out.size());
    uLong in_len = static_cast<uLong>(stream.size());
    // On return uncompress2 has set out_len to the bytes written and in_len to the stream bytes it
    // consumed.
    if (uncompress2(out.data(), &out_len, stream.data(), &in_len) != Z_OK) {
        return false;
    }
    out.resize(out_len);
    // Requiring every input byte to be consumed rejects a stream that carries trailing bytes after
    // its end.
    return in_len == stream.size() && out == expected;
}

Buffer repeat_byte(std::size_t n, std::uint8_t b) { return Buffer(n, b); }

Buffer concat(std::initializer_list<Buffer> parts) {
    Buffer out;
    for (const Buffer& p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

using deflate_samples::de_bruijn_3;

Buffer de_bruijn_16_3() { return de_bruijn_3(16); }

// Replays a token list; any token that reaches before the start gives nothing.
std::optional<Buffer> replay(const std::vector<Token>& tokens) {
    Buffer out;
    for (const Token& t : tokens) {
        if (t.is_literal()) {
            out.push_back(static_cast<std::uint8_t>(t.value));
            continue;
        }
        // A match must be 3 to 258 bytes long and may not reach further back than the bytes
        // already rebuilt.
        if (t.value < 3 || t.value > 258 || t.distance > out.size()) {
            return std::nullopt;
        }
        // Copying one byte at a time lets a match overlap its own output: a literal 'a' followed
        // by match(4, 1) rebuilds "aaaaa".
        for (unsigned i = 0; i < t.value; ++i) {
            out.push_back(out[out.size() - t.distance]);
        }
    }
    return out;
}

// The token that starts at byte position, if one does.
std::optional<Token> token_at(const std::vector<Token>& tokens, std::size_t position) {
    // Each literal advances the position by one and each match by its length, so a position inside
    // a match or past the end gives nullopt. In "abcXabcYabcZ" the tokens start at 0, 1, 2, 3, 4
    // (match), 7 and 8 (match).
    std::size_t at = 0;
    for (const Token& t : tokens) {
        if (at == position) {
            return t;
        }
        at += t.is_literal() ? 1 : t.value;
    }
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------------------------------
// Round trips: every returned stream must inflate to the input, both with zlib and with our own decoder.

// Each sample is made only by the test that uses it, so test processes started one per case stay quick.
struct Sample {
    const char* name;
    // Called only inside the test body, so a large sample is built just by the case that names it.
    Buffer (*make)();
};
void PrintTo(const Sample& s, std::ostream* os) { *os << s.name; }

Buffer long_distance_sample() {
    // The second copy of the pattern starts at 20 + 32,748 = 32,768, the longest distance the
    // window allows.
    return concat({bytes_of("0123456789abcdefghij"), repeat_byte(32768 - 20, 0), bytes_of("0123456789abcdefghij")});
}

Buffer many_blocks_sample() {
    Buffer data = deflate_samples::random_bytes(120000, 9);
    for (auto& b : data) {
        // Keeping the low four bits gives a 16-letter alphabet, dense enough in short repeats to
        // produce over 16,384 tokens and so several blocks.
        b = static_cast<std::uint8_t>('a' + (b & 0x0F));  // short matches and literals: over 16,384 tokens
    }
    return data;
}

// Every sample runs through each of the three RoundTrip tests below.
const Sample kRoundTripSamples[] = {
    {"one_byte", [] { return bytes_of("x"); }},
    {"two_bytes", [] { return bytes_of("xy"); }},
    {"five_equal", [] { return bytes_of("aaaaa"); }},
    {"short_text", [] { return bytes_of("hello hello hello hello, world"); }},
    {"equal_100k", [] { return repeat_byte(100000, 0x41); }},
    {"zeros_300k", [] { return repeat_byte(300000, 0); }},
    {"random_100k", [] { return deflate_samples::random_bytes(100000, 1); }},
    {"random_65535", [] { return deflate_samples::random_bytes(65535, 2); }},
    {"random_65536", [] { return deflate_samples::random_bytes(65536, 3); }},
    {"text_300k", [] { return deflate_samples::text_like(300000, 4); }},
    {"picture_160x120", [] { return deflate_samples::picture_like(160, 120, 5); }},
    {"long_distance", long_distance_sample},
    {"many_blocks", many_blocks_sample},
    {"de_bruijn", de_bruijn_16_3},
    {"half_random",
     [] {
         return concat({deflate_samples::text_like(20000, 6), deflate_samples::random_bytes(20000, 7),
                        deflate_samples::text_like(20000, 6)});
     }},
};

class RoundTrip : public testing::TestWithParam<Sample> {};

TEST_P(RoundTrip, InflatesBackWithZlibAndWithOurDecoder) {
    const Buffer data = GetParam().make();
    const Buffer out = zlib_compress(data);
    // Six bytes is the smallest a stream can be: a two-byte header and the four-byte checksum
    // trailer.
    ASSERT_GE(out.size(), 6u);
    EXPECT_EQ(out[0], 0x78);
    EXPECT_EQ(out[1], 0x01);
    EXPECT_TRUE(zlib_inflates_to(out, data));
    // The project's own decoder must agree with zlib on the same stream.
    const InflateResult back = zlib_decompress(out, data.size());
    ASSERT_TRUE(back.has_value()) << debug_string(back.error());
    EXPECT_EQ(*back, data);
    // The checksum agrees with zlib's own.
    const auto expected_adler = static_cast<std::uint32_t>(::adler32(::adler32(0, nullptr, 0), data.data(),
                                                                     static_cast<uInt>(data.size())));
    EXPECT_EQ(adler32(data), expected_adler);
    // The trailer stores the checksum big-endian in the last four bytes.
    EXPECT_EQ(read_u32be(out, out.size() - 4), expected_adler);
}

TEST_P(RoundTrip, CompressedAttemptIsValidEvenWhenNotChosen) {
    const Buffer data = GetParam().make();
    // The Huffman-coded attempt is checked on its own because zlib_compress may throw it away for
    // the stored stream, as it does for random data.
    EXPECT_TRUE(zlib_inflates_to(build_compressed_stream(data), data));
}

TEST_P(RoundTrip, TokensReplayToTheInput) {
    const Buffer data = GetParam().make();
    const std::vector<Token> tokens = tokenize(data);
    ASSERT_FALSE(tokens.empty());
    // The first token can only be a literal, since nothing precedes it to refer back to.
    EXPECT_TRUE(tokens.front().is_literal());
    // replay gives nullopt for a token that reaches out of range, so this catches bad tokens as
    // well as wrong bytes.
    EXPECT_EQ(replay(tokens), std::optional<Buffer>(data));
}

INSTANTIATE_TEST_SUITE_P(Samples, RoundTrip, testing::ValuesIn(kRoundTripSamples),
                         [](const testing::TestParamInfo<Sample>& info) { return std::string(info.param.name); });

// Many small inputs over alphabets of 1 to 256 letters: every stream, stored or compressed, must come back.
TEST(ZlibCompress, SmallInputsOfEveryShapeRoundTrip) {
    // One generator shared by all 300 inputs, with a fixed seed, so every run checks the same
    // sequence.
    deflate_samples::Random rng(42);
    for (int i = 0; i < 300; ++i) {
        const Buffer data = deflate_samples::small_input(rng, 600, i % 3 == 0);
        const Buffer out = zlib_compress(data);
        // ASSERT stops at the first failing input and names its index.
        ASSERT_TRUE(zlib_inflates_to(out, data)) << "input " << i;
        const InflateResult back = zlib_decompress(out, data.size());
        ASSERT_TRUE(back.has_value()) << debug_string(back.error()) << " input " << i;
        ASSERT_EQ(*back, data);
    }
}

TEST(ZlibCompress, CompressesOrdinaryDataWell) {
    const Buffer equal = repeat_byte(100000, 7);
    const Buffer out = zlib_compress(equal);
    // 100,000 equal bytes must shrink to under 1,000 bytes, and the stream must still decode.
    EXPECT_LT(out.size(), 1000u);
    const InflateResult back = zlib_decompress(out, 100000);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, equal);

    const Buffer text = deflate_samples::text_like(100000, 11);
    // Text-like data must compress to under a third of its size.
    EXPECT_LT(zlib_compress(text).size(), text.size() / 3);
}

TEST(ZlibCompress, CorpusFilesRoundTrip) {
    const std::filesystem::path corpus = TW_CORPUS_DIR;
    if (!std::filesystem::is_directory(corpus)) {
        GTEST_SKIP() << "corpus folder absent";
    }
    int checked = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(corpus)) {
        // Files over 400,000 bytes are skipped and at most 12 are checked, keeping the test short;
        // the walk itself still covers the whole tree.
        if (!entry.is_regular_file() || entry.file_size() > 400000 || checked >= 12) {
            continue;
        }
        std::ifstream in(entry.path(), std::ios::binary);
        const Buffer data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const Buffer out = zlib_compress(data);
        EXPECT_TRUE(zlib_inflates_to(out, data)) << entry.path();
        // Comparing whole InflateResults means a decoder error is printed along with the path.
        EXPECT_EQ(zlib_decompress(out, data.size()), InflateResult(data)) << entry.path();
        ++checked;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Stored streams.

TEST(StoredStream, EmptyInputIsElevenFixedBytes) {
    const Buffer expected = {0x78, 0x01, 0x01, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x01};
    // Empty input makes no compressed attempt, so these fixed bytes are the stored stream alone.
    EXPECT_EQ(zlib_compress({}), expected);
    EXPECT_TRUE(zlib_inflates_to(expected, {}));
}

struct StoredBorder {
    std::size_t size;
    // Expected lengths of the stored pieces, in stream order.
    std::vector<std::size_t> pieces;
};
void PrintTo(const StoredBorder& c, std::ostream* os) { *os << c.size << " bytes"; }

class StoredBorders : public testing::TestWithParam<StoredBorder> {};

// Random bytes never compress, so the stored stream is what comes back; its pieces are at most 65,535 bytes.
TEST_P(StoredBorders, PiecesAreSplitAt65535) {
    const StoredBorder& c = GetParam();
    // The size doubles as the seed, so each case has its own bytes.
    const Buffer data = deflate_samples::random_bytes(c.size, c.size);
    const Buffer out = zlib_compress(data);
    ASSERT_EQ(out, build_stored_stream(data));
    // Two header bytes, five per piece, the raw data and the four-byte checksum: for 65,536 bytes
    // that is 2 + 10 + 65,536 + 4 = 65,552.
    ASSERT_EQ(out.size(), 2 + 5 * c.pieces.size() + c.size + 4);
    std::size_t at = 2;
    std::size_t from = 0;
    for (std::size_t i = 0; i < c.pieces.size(); ++i) {
        const bool last = i + 1 == c.pieces.size();
        // Each piece opens with a byte whose low bit is BFINAL and whose next two bits are the
        // stored type 00, so only the last piece has 0x01.
        EXPECT_EQ(out[at], last ? 0x01 : 0x00);
        // LEN and its ones' complement NLEN follow, both little-endian.
        EXPECT_EQ(read_u16le(out, at + 1), c.pieces[i]);
        EXPECT_EQ(read_u16le(out, at + 3), static_cast<std::uint16_t>(~c.pieces[i]));
        // The piece's raw bytes come straight after its five header bytes.
        EXPECT_TRUE(std::equal(data.begin() + from, data.begin() + from + c.pieces[i], out.begin() + at + 5));
        at += 5 + c.pieces[i];
        from += c.pieces[i];
    }
    EXPECT_TRUE(zlib_inflates_to(out, data));
}

INSTANTIATE_TEST_SUITE_P(Sizes, StoredBorders,
                         testing::Values(StoredBorder{1, {1}}, StoredBorder{65535, {65535}},
                                         StoredBorder{65536, {65535, 1}},
                                         StoredBorder{131071, {65535, 65535, 1}}));

// ---------------------------------------------------------------------------------------------------------------
// LZ77 matching.

TEST(Tokenize, FiveEqualBytesAreOneLiteralAndOneMatch) {
    // After the first 'a', the other four are one match at distance 1 that overlaps its own
    // output.
    const std::vector<Token> expected = {Token::literal('a'), Token::match(4, 1)};
    EXPECT_EQ(tokenize(bytes_of("aaaaa")), expected);
}

TEST(Tokenize, LastTwoBytesNeverStartAMatch) {
    // "ab" at the end repeats the start, but two bytes are too few to begin a match.
    const std::vector<Token> tokens = tokenize(bytes_of("abcab"));
    // Five tokens for five bytes means each one is a literal.
    EXPECT_EQ(tokens.size(), 5u);
    EXPECT_TRUE(std::all_of(tokens.begin(), tokens.end(), [](const Token& t) { return t.is_literal(); }));
}

TEST(Tokenize, LazyStepPrefersALongerMatchOneByteLater) {
    // At "abcdefgh" the match "abc" (from "abc+") loses to "bcdefgh" starting one byte later.
    const Buffer data = bytes_of("bcdefgh_abc+abcdefgh");
    const std::vector<Token> tokens = tokenize(data);
    // Positions: "bcdefgh_" is 0 to 7, "abc+" 8 to 11, "abcdefgh" 12 to 19. At 12 a 3-byte match
    // at distance 4 exists, but the 7-byte match at 13 (distance 13) is longer, so 12 becomes a
    // literal.
    EXPECT_EQ(token_at(tokens, 12), std::optional(Token::literal('a')));
    EXPECT_EQ(token_at(tokens, 13), std::optional(Token::match(7, 13)));
}

TEST(Tokenize, NearestOfEquallyLongMatchesWins) {
    const std::vector<Token> tokens = tokenize(bytes_of("abcXabcYabcZ"));
    // At 8, "abc" occurs at distances 4 and 8; the equally long nearer one, distance 4, is taken.
    EXPECT_EQ(token_at(tokens, 4), std::optional(Token::match(3, 4)));
    EXPECT_EQ(token_at(tokens, 8), std::optional(Token::match(3, 4)));
}

TEST(Tokenize, WindowReachesExactly32768Back) {
    const Buffer pattern = bytes_of("0123456789abcdefghij");
    const Buffer within = concat({pattern, repeat_byte(32768 - 20, 0), pattern});
    // Within the window, the second pattern at 32,768 matches the first 20 bytes at distance
    // 32,768; one byte further it is out of reach and starts with a literal.
    EXPECT_EQ(token_at(tokenize(within), 32768), std::optional(Token::match(20, 32768)));
    const Buffer beyond = concat({pattern, repeat_byte(32769 - 20, 0), pattern});
    EXPECT_EQ(token_at(tokenize(beyond), 32769), std::optional(Token::literal('0')));
}

TEST(Tokenize, MatchesAreCappedAt258) {
    const std::vector<Token> tokens = tokenize(repeat_byte(1000, 0));
    ASSERT_GE(tokens.size(), 2u);
    // A literal then a match at distance 1; the match stops at 258 even though 999 equal bytes
    // follow.
    EXPECT_EQ(tokens[1], Token::match(258, 1));
}

TEST(FindLongestMatch, OnlyAStrictlyLongerMatchBeatsTheGivenLength) {
    const Buffer data = bytes_of("abcdeXabcdeY");
    // Only positions 0 to 5 are inserted, so the first "abcde" is the only candidate for position
    // 6.
    MatchTables tables(data.size());
    for (std::uint32_t p = 0; p < 6; ++p) {
        insert_position(data, p, tables);
    }
    // The result is a 5-byte match at distance 6; the last argument is the length to beat, and
    // beating 4 or 0 both give it.
    EXPECT_EQ(find_longest_match(data, 6, tables, 0), std::optional(Match{5, 6}));
    EXPECT_EQ(find_longest_match(data, 6, tables, 4), std::optional(Match{5, 6}));
    // A candidate only as long as the given length 5 is not returned.
    EXPECT_EQ(find_longest_match(data, 6, tables, 5), std::nullopt);
    EXPECT_EQ(find_longest_match(data, 10, tables, 0), std::nullopt);  // fewer than 3 bytes left
}

// ---------------------------------------------------------------------------------------------------------------
// Huffman codes.

struct LengthCase {
    const char* name;
    std::vector<std::uint32_t> frequencies;
    unsigned limit;
    std::vector<std::uint8_t> expected;
};
void PrintTo(const LengthCase& c, std::ostream* os) { *os << c.name; }

class CodeLengths : public testing::TestWithParam<LengthCase> {};

TEST_P(CodeLengths, MatchExpected) {
    const LengthCase& c = GetParam();
    EXPECT_EQ(build_code_lengths(c.frequencies, c.limit), c.expected);
}

// With fewer than two used symbols, two codes of length 1 still come out: symbols 0 and 1 when
// none is used, or the used one paired with the lowest unused symbol. Skewed 1,1,2,4 merges as
// 1+1, then 2+2, then 4+4, giving depths 3,3,2,1.
INSTANTIATE_TEST_SUITE_P(
    Cases, CodeLengths,
    testing::Values(LengthCase{"none_used", {0, 0, 0, 0}, 15, {1, 1, 0, 0}},
                    LengthCase{"one_leaf_pairs_with_lowest_unused", {0, 0, 9, 0}, 15, {1, 0, 1, 0}},
                    LengthCase{"one_leaf_at_zero", {5, 0, 0}, 15, {1, 1, 0}},
                    LengthCase{"skewed", {1, 1, 2, 4}, 15, {3, 3, 2, 1}},
                    LengthCase{"equal", {3, 3, 3, 3}, 15, {2, 2, 2, 2}},
                    // Frequencies 1,1,2,4,8 give depths up to 4; a limit of 3 halves them until it fits.
                    LengthCase{"limited", {1, 1, 2, 4, 8}, 3, {3, 3, 3, 3, 1}},
                    LengthCase{"one_literal_and_end", [] {
                                   // The literal 'q' and the end-of-block symbol 256 are the only
                                   // used symbols, so both get length 1.
                                   std::vector<std::uint32_t> f(286, 0);
                                   f['q'] = 500;
                                   f[256] = 1;
                                   return f;
                               }(),
                               15,
                               [] {
                                   std::vector<std::uint8_t> l(286, 0);
                                   l['q'] = 1;
                                   l[256] = 1;
                                   return l;
                               }()}),
    [](const testing::TestParamInfo<LengthCase>& info) { return std::string(info.param.name); });

TEST(CodeLengths, LimitHoldsAndCodeStaysComplete) {
    // Fibonacci frequencies make the deepest possible tree, far past both limits.
    std::vector<std::uint32_t> fib = {1, 1};
    // Thirty Fibonacci weights build a chain tree 29 levels deep unless limited.
    while (fib.size() < 30) {
        fib.push_back(fib[fib.size() - 1] + fib[fib.size() - 2]);
    }
    for (unsigned limit : {7u, 15u}) {
        const std::vector<std::uint8_t> lengths = build_code_lengths(fib, limit);
        double kraft = 0;
        for (std::uint8_t l : lengths) {
            ASSERT_GE(l, 1);
            ASSERT_LE(l, limit);
            // Summing 2 to the minus length over all symbols gives 1 exactly when the code is
            // complete, with no unused code words.
            kraft += 1.0 / static_cast<double>(1u << l);
        }
        EXPECT_DOUBLE_EQ(kraft, 1.0) << "limit " << limit;
    }
}

// The code lengths as plainly as they can be built: a heap of (weight, node number), the two smallest taken
// until one node is left, depths read from the tree, frequencies halved while a length passes the limit.
std::vector<std::uint8_t> heap_code_lengths(std::vector<std::uint32_t> f, unsigned limit) {
    // Rebuilds the tree from scratch after each halving until every depth fits the limit.
    for (;;) {
        std::vector<std::uint8_t> lengths(f.size(), 0);
        std::vector<std::uint32_t> leaves;
        for (std::uint32_t s = 0; s < f.size(); ++s) {
            if (f[s] != 0) {
                leaves.push_back(s);
            }
        }
        if (leaves.size() < 2) {
            return build_code_lengths(f, limit);  // the one- and no-leaf rules have cases of their own above
        }
        using Node = std::pair<std::uint64_t, std::uint32_t>;
        std::priority_queue<Node, std::vector<Node>, std::greater<>> heap;
        // A tree over n leaves has 2n - 1 nodes; leaves take numbers 0 to n - 1 in symbol order
        // and inner nodes follow.
        std::vector<std::uint32_t> parent(2 * leaves.size() - 1);
        for (std::uint32_t k = 0; k < leaves.size(); ++k) {
            // Pairs order by weight first and then node number, so among equal weights the
            // lower-numbered node is taken first.
            heap.emplace(f[leaves[k]], k);
        }
        auto next = static_cast<std::uint32_t>(leaves.size());
        while (heap.size() > 1) {
            const Node a = heap.top();
            heap.pop();
            const Node b = heap.top();
            heap.pop();
            // Both popped nodes get the newly made node as their parent.
            parent[a.second] = parent[b.second] = next;
            heap.emplace(a.first + b.first, next++);
        }
        bool fits = true;
        for (std::uint32_t k = 0; k < leaves.size(); ++k) {
            unsigned depth = 0;
            // The root is the last node made, number next - 1, so depth counts the parent steps
            // from a leaf up to it.
            for (std::uint32_t node = k; node != next - 1; node = parent[node]) {
                ++depth;
            }
            lengths[leaves[k]] = static_cast<std::uint8_t>(depth);
            fits = fits && depth <= limit;
        }
        if (fits) {
            return lengths;
        }
        for (auto& x : f) {
            // Halving keeps every used symbol at least 1, so no symbol drops out of the code: the
            // limited case's 1,1,2,4,8 becomes 1,1,1,2,4 and then fits in three bits.
            x = x == 0 ? 0 : std::max<std::uint32_t>(x / 2, 1);
        }
    }
}

// Many equal weights make the order of ties decide the tree; skewed ones make deep trees that must be limited.
TEST(CodeLengths, SameAsAHeapOfWeightAndNodeNumber) {
    deflate_samples::Random rng(31);
    for (int i = 0; i < 3000; ++i) {
        // Limit 7 is for the 19 code-length symbols only: more than 128 used symbols cannot fit in 7 bits.
        const unsigned limit = i % 2 == 0 ? 7 : 15;
        // Up to 19 symbols with limit 7 and up to 286 with limit 15.
        const std::size_t size = 2 + rng.below(limit == 7 ? 18 : 285);
        // A spread of 4 makes many equal weights, so tie order is tested; wider spreads make
        // deeper trees.
        const std::uint32_t spread = i % 3 == 0 ? 4 : i % 3 == 1 ? 1000 : 1u << 20;
        std::vector<std::uint32_t> f(size);
        for (auto& x : f) {
            // About a third of symbols are unused; every fourth case uses powers of two up to 2^25
            // for heavily skewed weights.
            x = rng.below(3) == 0 ? 0 : i % 4 == 3 ? 1u << rng.below(26) : rng.below(spread);
        }
        ASSERT_EQ(build_code_lengths(f, limit), heap_code_lengths(f, limit)) << "case " << i << " limit " << limit;
    }
}

TEST(CanonicalCodes, FollowTheTextbookExample) {
    const std::vector<std::uint8_t> lengths = {3, 3, 3, 3, 3, 2, 4, 4};
    // The one 2-bit code comes first as 00; 3-bit codes then start at (00 + 1) << 1 = 010 and
    // count up in symbol order to 110; 4-bit codes start at (110 + 1) << 1 = 1110.
    const std::vector<std::uint16_t> expected = {0b010, 0b011, 0b100, 0b101, 0b110, 0b00, 0b1110, 0b1111};
    EXPECT_EQ(assign_canonical_codes(lengths), expected);
}

TEST(CanonicalCodes, UnusedSymbolsAreSkipped) {
    const std::vector<std::uint8_t> lengths = {2, 0, 1, 0, 2};
    // Symbol 2 has the only 1-bit code, 0; 2-bit codes start at (0 + 1) << 1 = 10 for symbol 0 and
    // 11 for symbol 4; zero lengths get code 0.
    const std::vector<std::uint16_t> expected = {0b10, 0, 0b0, 0, 0b11};
    EXPECT_EQ(assign_canonical_codes(lengths), expected);
}

// ---------------------------------------------------------------------------------------------------------------
// Run-length coding of code lengths.

struct RunCase {
    const char* name;
    std::vector<std::uint8_t> lengths;
    // Each expected entry is a symbol and its extra-bits value.
    std::vector<CodeLengthSymbol> expected;
};
void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

class RunLength : public testing::TestWithParam<RunCase> {};

TEST_P(RunLength, MatchesExpected) {
    EXPECT_EQ(run_length_code(GetParam().lengths), GetParam().expected);
}

// Symbol 16 repeats the previous length 3 to 6 times (extra 0 to 3), 17 codes 3 to 10 zeros (extra
// 0 to 7) and 18 codes 11 to 138 (extra 0 to 127). Nine 5s: one 5, 16 for six more, then two left
// over as plain 5s. 150 zeros: 138, then 12 as 18 with extra 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunLength,
    testing::Values(
        RunCase{"twelve_zeros", std::vector<std::uint8_t>(12, 0), {{18, 1}}},
        RunCase{"nine_equal", std::vector<std::uint8_t>(9, 5), {{5, 0}, {16, 3}, {5, 0}, {5, 0}}},
        RunCase{"seven_equal", std::vector<std::uint8_t>(7, 8), {{8, 0}, {16, 3}}},
        RunCase{"three_equal", std::vector<std::uint8_t>(3, 4), {{4, 0}, {4, 0}, {4, 0}}},
        RunCase{"four_equal", std::vector<std::uint8_t>(4, 4), {{4, 0}, {16, 0}}},
        RunCase{"two_zeros", {0, 0}, {{0, 0}, {0, 0}}},
        RunCase{"three_zeros", {0, 0, 0}, {{17, 0}}},
        RunCase{"ten_zeros", std::vector<std::uint8_t>(10, 0), {{17, 7}}},
        RunCase{"eleven_zeros", std::vector<std::uint8_t>(11, 0), {{18, 0}}},
        RunCase{"139_zeros", std::vector<std::uint8_t>(139, 0), {{18, 127}, {0, 0}}},
        RunCase{"150_zeros", std::vector<std::uint8_t>(150, 0), {{18, 127}, {18, 1}}},
        RunCase{"141_zeros", std::vector<std::uint8_t>(141, 0), {{18, 127}, {17, 0}}},
        RunCase{"mixed", {3, 3, 0, 7, 7, 7, 7, 7}, {{3, 0}, {3, 0}, {0, 0}, {7, 0}, {16, 1}}}),
    [](const testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------------------------
// Block headers, read back from the stream.

class BitCursor {
public:
    explicit BitCursor(const Buffer& data, std::size_t byte) : data_(data), pos_(byte * 8) {}
    // Reads bits least significant first from the starting byte on, the order DEFLATE packs them;
    // at() throws past the end of the buffer.
    unsigned take(unsigned count) {
        unsigned v = 0;
        for (unsigned i = 0; i < count; ++i, ++pos_) {
            v |= ((data_.at(pos_ / 8) >> (pos_ % 8)) & 1u) << i;
        }
        return v;
    }

private:
    const Buffer& data_;
    std::size_t pos_;
};

TEST(BlockHeader, NoMatchesGiveTwoDistanceCodes) {
    // 16 letters to the third power make 4,096 bytes in which no three-byte string repeats, so
    // tokenize gives only literals.
    const Buffer data = de_bruijn_16_3();
    const std::vector<Token> tokens = tokenize(data);
    ASSERT_TRUE(std::all_of(tokens.begin(), tokens.end(), [](const Token& t) { return t.is_literal(); }));
    const Buffer out = zlib_compress(data);
    ASSERT_LT(out.size(), data.size());  // Huffman coding alone halves it, so this is the compressed stream
    // Byte 2 is where the first block begins, after the two-byte zlib header.
    BitCursor bits(out, 2);
    EXPECT_EQ(bits.take(1), 1u);  // BFINAL: 4,096 literals fit one block
    EXPECT_EQ(bits.take(2), 2u);  // dynamic Huffman
    EXPECT_EQ(bits.take(5) + 257, 257u);  // literals 'A'..'P' and 256: HLIT stops at 257
    // Even with no matches the header sends two distance codes.
    EXPECT_EQ(bits.take(5) + 1, 2u);
}

TEST(BlockHeader, OnlyTheLastBlockIsFinal) {
    // Over 16,384 tokens make several blocks; the stream must still inflate, which zlib checks block by block.
    Buffer data = deflate_samples::random_bytes(120000, 21);
    for (auto& b : data) {
        b = static_cast<std::uint8_t>('a' + (b & 0x0F));
    }
    // More tokens than fit in one block, so the first block read below cannot be final.
    ASSERT_GT(tokenize(data).size(), kTokensPerBlock);
    const Buffer out = zlib_compress(data);
    BitCursor bits(out, 2);
    EXPECT_EQ(bits.take(1), 0u);
    EXPECT_EQ(bits.take(2), 2u);
    EXPECT_TRUE(zlib_inflates_to(out, data));
}

// Blocks hold 16,384 tokens: that many literals make one final block, one more spills into a second.
TEST(BlockHeader, BlocksAreCutAfter16384Tokens) {
    // 26 letters give a sequence long enough for both prefixes, each byte of which is one literal
    // token.
    const Buffer sequence = de_bruijn_3(26);
    for (const std::size_t size : {kTokensPerBlock, kTokensPerBlock + 1}) {
        const Buffer data(sequence.begin(), sequence.begin() + static_cast<std::ptrdiff_t>(size));
        ASSERT_EQ(tokenize(data).size(), size);
        const Buffer out = zlib_compress(data);
        ASSERT_LT(out.size(), data.size());
        BitCursor bits(out, 2);
        // Exactly 16,384 tokens make one final block; 16,385 leave the first block non-final.
        EXPECT_EQ(bits.take(1), size == kTokensPerBlock ? 1u : 0u) << size;
        EXPECT_TRUE(zlib_inflates_to(out, data));
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Fallback diagnostics.

class Diagnostics : public testing::Test {
protected:
    // The variable is set to an empty value, so its presence alone turns the reports on.
    void SetUp() override { setenv("TW_DEFLATE_DEBUG", "", 1); }
    void TearDown() override { unsetenv("TW_DEFLATE_DEBUG"); }

    // Runs f with standard error captured and returns what was written.
    template <typename F>
    static std::string captured(F&& f) {
        // Uses gtest's internal standard-error capture; the text written inside f is returned.
        testing::internal::CaptureStderr();
        f();
        return testing::internal::GetCapturedStderr();
    }

    // Highly compressible input and a stored stream the compressed attempt clearly beats.
    const Buffer data = concat({repeat_byte(1000, 'a'), bytes_of("tail")});
    // The 1,004-byte input explains the raw=1004 in the expected messages below.
    const Buffer stored = build_stored_stream(data);
};

TEST_F(Diagnostics, SizeFallbackIsReportedWithBothLengths) {
    const Buffer random = deflate_samples::random_bytes(1000, 77);
    // The attempt's length is measured beforehand so the report's out= value can be predicted
    // exactly.
    const std::size_t attempt = build_compressed_stream(random).size();
    Buffer out;
    const std::string err = captured([&] { out = zlib_compress(random); });
    EXPECT_EQ(out, build_stored_stream(random));
    EXPECT_EQ(err, "DEFLATE-DEBUG size-fallback raw=1000 out=" + std::to_string(attempt) + "\n");
}

TEST_F(Diagnostics, SilentWithoutTheVariableOrWithoutAFallback) {
    const Buffer random = deflate_samples::random_bytes(1000, 78);
    EXPECT_EQ(captured([&] { (void)zlib_compress(data); }), "");  // compressed stream chosen
    EXPECT_EQ(captured([&] { (void)zlib_compress({}); }), "");    // empty input: no attempt at all
    unsetenv("TW_DEFLATE_DEBUG");
    // With the variable removed, the same kind of fallback prints nothing.
    EXPECT_EQ(captured([&] { (void)zlib_compress(random); }), "");
}

TEST_F(Diagnostics, InflateErrorNamesTheDecoderError) {
    Buffer bad_check = build_compressed_stream(data);
    // Flipping one bit of the last byte breaks the Adler-32 trailer while the blocks still decode.
    bad_check.back() ^= 0x01;
    Buffer bad_header = build_compressed_stream(data);
    bad_header[0] = 0x77;
    // Both broken streams keep the length of the good one, so one n serves both messages.
    const std::string n = std::to_string(bad_check.size());
    Buffer out;
    // choose_stream checks the candidate by inflating it and, when that fails, returns the stored
    // stream instead.
    EXPECT_EQ(captured([&] { out = choose_stream(data, bad_check); }),
              "DEFLATE-DEBUG inflate-err raw=1004 out=" + n + " err=Invalid(\"zlib Adler-32 checksum mismatch\")\n");
    EXPECT_EQ(out, stored);
    EXPECT_EQ(captured([&] { out = choose_stream(data, bad_header); }),
              "DEFLATE-DEBUG inflate-err raw=1004 out=" + n + " err=BadZlibHeader\n");
    EXPECT_EQ(out, stored);
}

TEST_F(Diagnostics, MismatchGivesTheFirstDifferenceOrNone) {
    Buffer other = data;
    other[700] = 'b';
    // The stream decodes cleanly but to bytes that first differ from data at position 700.
    const Buffer different = build_compressed_stream(other);
    const Buffer shorter = build_compressed_stream(Buffer(data.begin(), data.end() - 3));
    Buffer out;
    EXPECT_EQ(captured([&] { out = choose_stream(data, different); }),
              "DEFLATE-DEBUG mismatch raw=1004 out=" + std::to_string(different.size()) +
                  " back=1004 firstdiff=700\n");
    EXPECT_EQ(out, stored);
    // The shorter stream decodes to the first 1,001 bytes, all equal to data, so no differing
    // position is reported, only back=1001.
    EXPECT_EQ(captured([&] { out = choose_stream(data, shorter); }),
              "DEFLATE-DEBUG mismatch raw=1004 out=" + std::to_string(shorter.size()) +
                  " back=1001 firstdiff=none\n");
    EXPECT_EQ(out, stored);
}

}  // namespace
}  // namespace tw
