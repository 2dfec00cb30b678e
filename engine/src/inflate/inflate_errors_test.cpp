// Hand-made streams for every way a stream can fail, the output cap, and the zlib wrapping.
#include <gtest/gtest.h>

#include <functional>

#include "inflate/huffman_table.h"
#include "inflate/inflate.h"
#include "inflate/inflate_test_support.h"

namespace tw {
namespace {

using namespace inflate_test;
using Stream = std::vector<std::uint8_t>;

// A dynamic block header that sends every code length as itself, with a code-length code of 5 bits for each of
// the 19 code-length symbols (so code-length symbol s has the code s).
void dynamic_header(BitWriter& w, bool final_block, std::size_t nlit, std::size_t ndist) {
    // BFINAL comes first, then block type 2 (dynamic), then HLIT, HDIST and HCLEN in the order
    // read_dynamic_tables takes them. HCLEN of 15 means all 19 code-length lengths follow, 3 bits
    // each.
    w.bits(final_block ? 1 : 0, 1);
    w.bits(2, 2);
    w.bits(static_cast<std::uint32_t>(nlit - 257), 5);
    w.bits(static_cast<std::uint32_t>(ndist - 1), 5);
    w.bits(19 - 4, 4);
    // Every code-length symbol gets length 5. Canonical codes are assigned in symbol order, so
    // symbol s gets the 5-bit code s, which is why a length l can be sent as w.code(l, 5).
    for (int i = 0; i < 19; ++i) w.bits(5, 3);
}

// A whole dynamic block header with the given lengths, and the codes of both alphabets.
struct DynamicCodes {
    // The lengths are kept next to their canonical codes so that lit() and dist() can write a
    // symbol's code at its own bit count.
    std::vector<std::uint8_t> lit_lengths, dist_lengths;
    std::vector<std::uint32_t> lit_codes, dist_codes;
    void lit(BitWriter& w, unsigned s) const { w.code(lit_codes[s], lit_lengths[s]); }
    void dist(BitWriter& w, unsigned s) const { w.code(dist_codes[s], dist_lengths[s]); }
};
// Each length goes out as its own code-length symbol, with no repeats. The vector sizes therefore
// become HLIT + 257 and HDIST + 1 and must fit the 5-bit fields: 257 to 288 and 1 to 32. For
// example, small_litlen() has 286 entries and gives HLIT 29.
DynamicCodes dynamic_block(BitWriter& w, std::vector<std::uint8_t> lit_lengths, std::vector<std::uint8_t> dist_lengths) {
    dynamic_header(w, true, lit_lengths.size(), dist_lengths.size());
    // Sending l as code-length symbol l only works for l up to 15; 16 to 18 would be read as
    // repeat symbols.
    for (auto l : lit_lengths) w.code(l, 5);
    for (auto l : dist_lengths) w.code(l, 5);
    return {lit_lengths, dist_lengths, canonical_codes(lit_lengths), canonical_codes(dist_lengths)};
}

// Literal/length lengths giving 'a', 256 and 257 two bits each, every other symbol nothing.
std::vector<std::uint8_t> small_litlen(std::size_t n = 286) {
    // Three 2-bit codes go in symbol order: 'a' gets 00, 256 gets 01 and 257 gets 10. Pattern 11
    // stays unused, and the cases below rely on that.
    std::vector<std::uint8_t> l(n, 0);
    l['a'] = 2;
    l[256] = 2;
    l[257] = 2;
    return l;
}

// Writes BFINAL 1 and block type 1 (fixed), then whatever codes the body adds.
Stream fixed_stream(const std::function<void(BitWriter&)>& body) {
    BitWriter w;
    w.bits(1, 1);
    w.bits(1, 2);
    body(w);
    return w.finish();
}

// cap is passed as max_out. expected holds either the exact output or the exact error.
struct Case {
    const char* name;
    Stream input;
    std::size_t cap;
    InflateResult expected;
};

InflateResult bytes(std::string_view s) { return std::vector<std::uint8_t>(s.begin(), s.end()); }
std::unexpected<InflateError> error(InflateError e) { return std::unexpected(e); }

std::vector<Case> raw_cases() {
    std::vector<Case> c;
    // Nothing to read: the first 3-bit header take already runs out.
    c.push_back({"empty input", {}, 100, error(kUnexpectedEnd)});
    // In 0x03 the bits read BFINAL 1 and type 1. The following seven zero bits are the fixed code
    // for 256, so the block ends having written nothing, and a cap of 0 suffices.
    c.push_back({"end-of-block only, cap 0", {0x03, 0x00}, 0, bytes("")});
    // 0x07 gives BFINAL 1 and the two type bits 11, i.e. 3.
    c.push_back({"reserved block type", {0x07}, 100, error(invalid("reserved block type 3"))});
    // After aligning, LEN is 5 and NLEN is 0. 5 XOR 0 is not 0xFFFF.
    c.push_back({"stored NLEN not the complement", {0x01, 0x05, 0x00, 0x00, 0x00, 'a'}, 100,
                 error(invalid("stored block length check failed"))});
    // LEN 5 with NLEN 0xFFFA, its complement, followed by the five data bytes.
    const Stream stored5 = {0x01, 0x05, 0x00, 0xFA, 0xFF, 'h', 'e', 'l', 'l', 'o'};
    c.push_back({"stored block at the cap", stored5, 5, bytes("hello")});
    c.push_back({"stored block one past the cap", stored5, 4, error(kOutputTooLarge)});
    c.push_back({"stored block cut inside its data", Stream(stored5.begin(), stored5.end() - 2), 100,
                 error(kUnexpectedEnd)});
    // With the data cut short and the cap also too small, the cap wins, because stored_block
    // compares len with the cap before the bytes left.
    c.push_back({"stored block cut, cap checked first", Stream(stored5.begin(), stored5.end() - 2), 4,
                 error(kOutputTooLarge)});
    // Only three bytes follow the header byte, fewer than the four LEN and NLEN need.
    c.push_back({"stored block cut inside LEN", {0x01, 0x05, 0x00, 0xFA}, 100, error(kUnexpectedEnd)});
    Stream trailing = stored5;
    // run returns at the final block, so these bytes, including a reserved-type pattern, are never
    // read.
    trailing.insert(trailing.end(), {0xFF, 0xFF, 0x07});
    c.push_back({"bytes after the final block ignored", trailing, 100, bytes("hello")});
    // A non-final stored block with LEN 0 copies nothing. Decoding then carries on into the final
    // fixed block of 0x03 0x00.
    c.push_back({"empty stored block, then a final fixed block",
                 {0x00, 0x00, 0x00, 0xFF, 0xFF, 0x03, 0x00}, 0, bytes("")});

    // Fixed symbol 257 is length 3 with no extra bits, and 5-bit distance code 0 is distance 1.
    // The single 'a' is copied three times, giving exactly 4 bytes, equal to the cap.
    c.push_back({"distance 1 repeats the literal", fixed_stream([](BitWriter& w) {
                     w.fixed_litlen('a');
                     w.fixed_litlen(257);  // length 3
                     w.code(0, 5);         // distance 1
                     w.fixed_litlen(256);
                 }),
                 4, bytes("aaaa")});
    // Distance 1 with no output yet. checked_code tests the distance before the cap, so even cap 0
    // reports the back-reference.
    c.push_back({"back-reference as the first code", fixed_stream([](BitWriter& w) {
                     w.fixed_litlen(257);
                     w.code(0, 5);
                     w.fixed_litlen(256);
                 }),
                 0, error(invalid("back-reference before output start"))});
    c.push_back({"back-reference past the output start", fixed_stream([](BitWriter& w) {
                     w.fixed_litlen('a');
                     w.fixed_litlen(257);
                     // Distance 2 reaches one byte before the lone 'a'.
                     w.code(1, 5);  // distance 2
                     w.fixed_litlen(256);
                 }),
                 100, error(invalid("back-reference before output start"))});
    // With cap 1 the second literal finds out_len_ equal to max_out_.
    c.push_back({"literal past the cap", fixed_stream([](BitWriter& w) {
                     w.fixed_litlen('a');
                     w.fixed_litlen('b');
                     w.fixed_litlen(256);
                 }),
                 1, error(kOutputTooLarge)});
    // 'a' plus a 3-byte match makes 4 bytes, one over the cap of 3.
    c.push_back({"match past the cap", fixed_stream([](BitWriter& w) {
                     w.fixed_litlen('a');
                     w.fixed_litlen(257);
                     w.code(0, 5);
                     w.fixed_litlen(256);
                 }),
                 3, error(kOutputTooLarge)});
    // Fixed lengths give symbols 286 and 287 real 8-bit codes, so they decode and are then refused
    // as symbols.
    c.push_back({"fixed literal/length symbol 286", fixed_stream([](BitWriter& w) { w.fixed_litlen(286); }), 100,
                 error(invalid("literal/length symbol out of range"))});
    c.push_back({"fixed literal/length symbol 287", fixed_stream([](BitWriter& w) { w.fixed_litlen(287); }), 100,
                 error(invalid("literal/length symbol out of range"))});
    // The fixed distance table has 30 five-bit codes, leaving patterns 30 and 31 unassigned. Such
    // a pattern is reported as too long only once 15 bits are present, here 5 plus 10.
    c.push_back({"fixed distance code 30, ten more bits", fixed_stream([](BitWriter& w) {
                     w.fixed_litlen('a');
                     w.fixed_litlen(257);
                     w.code(30, 5);
                     w.bits(0, 10);
                 }),
                 100, error(invalid("Huffman code too long"))});
    // 3 header bits, 8 for 'a', 7 for 257 and 5 here make 23. Fewer than 15 bits remain after the
    // code starts, so the end of input is reported rather than a too-long code.
    c.push_back({"fixed distance code 31, input ends first", fixed_stream([](BitWriter& w) {
                     w.fixed_litlen('a');
                     w.fixed_litlen(257);
                     w.code(31, 5);  // ends at bit 23: one padding bit follows
                 }),
                 100, error(kUnexpectedEnd)});
    // Without code 256 the checked path reads on until the input runs out.
    c.push_back({"fixed block without end-of-block", fixed_stream([](BitWriter& w) { w.fixed_litlen('a'); }), 100,
                 error(kUnexpectedEnd)});

    {
        BitWriter w;
        // 31 distance lengths send HDIST 30, so symbol 30 gets a real code that the decoder must
        // refuse.
        std::vector<std::uint8_t> dist(31, 5);
        const auto codes = dynamic_block(w, small_litlen(), dist);
        codes.lit(w, 'a');
        codes.lit(w, 257);
        codes.dist(w, 30);
        codes.lit(w, 256);
        c.push_back({"dynamic distance symbol 30", w.finish(), 100, error(invalid("distance symbol out of range"))});
    }
    {
        BitWriter w;
        // 288 lengths give symbol 287 a code. Four 2-bit codes make the code complete.
        auto lit = small_litlen(288);
        lit[287] = 2;
        const auto codes = dynamic_block(w, lit, {1});
        codes.lit(w, 'a');
        codes.lit(w, 287);
        c.push_back({"dynamic literal/length symbol 287", w.finish(), 100,
                     error(invalid("literal/length symbol out of range"))});
    }
    {
        BitWriter w;
        // A single 1-bit distance code assigns 0 and leaves pattern 1 unused; 1 plus 14 bits makes
        // the 15 needed.
        const auto codes = dynamic_block(w, small_litlen(), {1});
        codes.lit(w, 'a');
        codes.lit(w, 257);
        w.code(1, 1);  // distance code "1" matches nothing: 15 bits are read first
        w.bits(0, 14);
        c.push_back({"dynamic incomplete distance code", w.finish(), 100, error(invalid("Huffman code too long"))});
    }
    {
        BitWriter w;
        // A zero length leaves the distance alphabet with no code, and the 5 bits written fall
        // short of 15.
        const auto codes = dynamic_block(w, small_litlen(), {0});
        codes.lit(w, 'a');
        codes.lit(w, 257);
        w.bits(0, 5);  // no distance code at all; the input ends before 15 bits
        c.push_back({"dynamic empty distance code, input ends", w.finish(), 100, error(kUnexpectedEnd)});
    }
    {
        BitWriter w;
        auto lit = small_litlen();
        // 'a' takes 00 and 257 takes 01; 10 and 11 are unused. The 2 plus 13 bits give 15 to read.
        lit[256] = 0;  // nothing ends the block
        const auto codes = dynamic_block(w, lit, {1});
        codes.lit(w, 'a');
        w.code(3, 2);  // the unused pattern 11
        w.bits(0, 13);
        c.push_back({"dynamic block without an end-of-block code", w.finish(), 100,
                     error(invalid("Huffman code too long"))});
    }
    {
        BitWriter w;
        // Total is 257 + 1 = 258 lengths. Symbol 16 at index 0 has no previous length to copy.
        dynamic_header(w, true, 257, 1);
        w.code(16, 5);
        c.push_back({"code-length repeat first", w.finish(), 100, error(invalid("repeat with no previous length"))});
    }
    {
        BitWriter w;
        dynamic_header(w, true, 257, 1);
        for (int i = 0; i < 256; ++i) w.code(8, 5);  // 258 lengths in all; 256 sent, 2 left
        w.code(16, 5);
        w.bits(0, 2);  // 3 more: one too many
        c.push_back({"code-length repeat past the end", w.finish(), 100,
                     error(invalid("length repeat overflows table"))});
    }
    {
        BitWriter w;
        dynamic_header(w, true, 257, 1);
        // 1 + 138 + 120 = 259 lengths against 258. 18 repeats 11 plus its 7-bit extra.
        w.code(8, 5);
        w.code(18, 5);
        w.bits(127, 7);  // 138 zeros
        w.code(18, 5);
        w.bits(109, 7);  // 120 zeros: 259 in all, one too many
        c.push_back({"zero run (18) past the end", w.finish(), 100, error(invalid("zero repeat overflows table"))});
    }
    {
        BitWriter w;
        dynamic_header(w, true, 257, 1);
        // Symbol 17 repeats at least 3, but only 2 lengths remain.
        for (int i = 0; i < 256; ++i) w.code(8, 5);
        w.code(17, 5);
        w.bits(0, 3);
        c.push_back({"zero run (17) past the end", w.finish(), 100, error(invalid("zero repeat overflows table"))});
    }
    {
        // Repeats may cross from the literal/length lengths into the distance lengths.
        BitWriter w;
        // Total is 257 + 2 = 259. The repeat starts at index 258, where one length remains.
        dynamic_header(w, true, 257, 2);
        w.code(8, 5);
        w.code(18, 5);
        w.bits(127, 7);  // zeros for 1..138
        w.code(18, 5);
        w.bits(106, 7);  // zeros for 139..255
        w.code(1, 5);    // 256: 1 bit
        w.code(1, 5);    // distance 0: 1 bit
        w.code(16, 5);   // distance 1 and two more: overflow by one
        w.bits(0, 2);
        c.push_back({"length repeat across the border, past the end", w.finish(), 100,
                     error(invalid("length repeat overflows table"))});
    }
    {
        // A length repeat that runs from the literal/length lengths into the distance lengths is fine.
        BitWriter w;
        // Total is 258 + 2 = 260. The repeat fills 257 and both distance lengths, ending exactly
        // at 260. The literal code is then 255=00, 256=01, 257=10, and distance 0 is 00.
        dynamic_header(w, true, 258, 2);
        w.code(18, 5);
        w.bits(127, 7);  // zeros for 0..137
        w.code(18, 5);
        w.bits(106, 7);  // zeros for 138..254
        w.code(2, 5);    // 255
        w.code(2, 5);    // 256
        w.code(16, 5);   // 257 and distances 0 and 1
        w.bits(0, 2);
        w.code(0b00, 2);  // literal 255
        w.code(0b10, 2);  // length 3
        w.code(0b00, 2);  // distance 1
        w.code(0b01, 2);  // end of block
        c.push_back({"length repeat across the border", w.finish(), 4, bytes("\xFF\xFF\xFF\xFF")});
    }
    {
        BitWriter w;
        dynamic_header(w, true, 257, 1);
        w.code(8, 5);
        w.bits(0, 2);  // the input ends inside the next code-length code
        Stream s = w.finish();
        // Dropping the last byte leaves the stream ending partway through the code-length codes.
        s.pop_back();
        c.push_back({"dynamic header cut short", s, 100, error(kUnexpectedEnd)});
    }
    return c;
}

// Every case runs through both inflate_raw and slow_inflate_raw, so the two must agree on each
// output and each error.
TEST(InflateRaw, CaseTable) {
    for (const auto& c : raw_cases()) {
        const auto got = inflate_raw(c.input, c.cap);
        EXPECT_EQ(got, c.expected) << c.name << ": got " << describe(got) << ", want " << describe(c.expected);
        // The table doubles as a check of the slow control itself.
        EXPECT_EQ(slow_inflate_raw(c.input, c.cap), c.expected) << c.name << " (slow control)";
    }
}

TEST(Zlib, HeaderAndChecksumCases) {
    // 78 9C, an empty fixed block 03 00, then Adler-32 of no bytes: a is 1 and b is 0, so the
    // value is 1.
    const Stream empty_ok = {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01};
    const auto packed = zlib_compress_with(text_like(5000, 9), 6, Z_DEFAULT_STRATEGY, Wrap::Zlib);
    Stream extra = packed;
    extra.push_back(0x00);
    Stream altered = packed;
    altered.back() ^= 0x01;
    // 0x7801 is a multiple of 31. AB CD sit after the final block and before the last four bytes,
    // so inflate never reads them.
    Stream gap = {0x78, 0x01, 0x03, 0x00, 0xAB, 0xCD, 0x00, 0x00, 0x00, 0x01};

    // 0x789D fails the mod-31 check. 0x77 has method 7. 0x7820 passes the check, so only the
    // preset-dictionary bit rejects it. 0x081D passes with its high nibble 0, which is not
    // examined.
    const std::vector<Case> cases = {
        {"five bytes", {0x78, 0x9C, 0x03, 0x00, 0x00}, 100, error(kBadZlibHeader)},
        {"check bits wrong (78 9D)", {0x78, 0x9D, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}, 100, error(kBadZlibHeader)},
        {"method 7", {0x77, 0x09, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}, 100, error(kBadZlibHeader)},
        {"preset dictionary", {0x78, 0x20, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}, 100, error(kBadZlibHeader)},
        {"window bits not examined (08 1D)", {0x08, 0x1D, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}, 0, bytes("")},
        {"empty stream", empty_ok, 0, bytes("")},
        {"six bytes: no DEFLATE data", {0x78, 0x9C, 0x00, 0x00, 0x00, 0x01}, 100, error(kUnexpectedEnd)},
        {"inflate errors pass through", {0x78, 0x9C, 0x07, 0x00, 0x00, 0x00, 0x01}, 100,
         error(invalid("reserved block type 3"))},
        {"one byte appended", extra, 5000, error(invalid("zlib Adler-32 checksum mismatch"))},
        {"checksum altered", altered, 5000, error(invalid("zlib Adler-32 checksum mismatch"))},
        {"bytes between the data and the checksum ignored", gap, 0, bytes("")},
        {"cap passes through", packed, 4999, error(kOutputTooLarge)},
    };
    // Only zlib_decompress is run here, since header and checksum checks are not part of raw
    // inflation.
    for (const auto& c : cases) {
        const auto got = zlib_decompress(c.input, c.cap);
        EXPECT_EQ(got, c.expected) << c.name << ": got " << describe(got) << ", want " << describe(c.expected);
    }
}

// The cap admits exactly max_out bytes whichever kind of code produces the last one.
TEST(InflateCap, ExactCapSucceedsOneLessFails) {
    const std::vector<std::pair<const char*, std::vector<std::uint8_t>>> samples = {
        {"text", text_like(40'000, 5)},
        {"random", random_bytes(20'000, 6)},
        {"zeros", std::vector<std::uint8_t>(50'000, 0)},
        {"one byte", {0x5A}}};
    for (const auto& [name, data] : samples) {
        for (int level : {0, 1, 9}) {
            for (int strategy : {Z_DEFAULT_STRATEGY, Z_FIXED, Z_HUFFMAN_ONLY}) {
                const auto raw = zlib_compress_with(data, level, strategy, Wrap::Raw);
                const auto wrapped = zlib_compress_with(data, level, strategy, Wrap::Zlib);
                const std::string what = std::string(name) + " level " + std::to_string(level);
                // Level 0 gives stored blocks, Z_HUFFMAN_ONLY gives literals only and the others
                // add matches. The last byte therefore comes from each kind of code.
                EXPECT_EQ(inflate_raw(raw, data.size()), InflateResult(data)) << what;
                EXPECT_EQ(inflate_raw(raw, data.size() - 1), InflateResult(error(kOutputTooLarge))) << what;
                EXPECT_EQ(zlib_decompress(wrapped, data.size()), InflateResult(data)) << what;
                EXPECT_EQ(zlib_decompress(wrapped, data.size() - 1), InflateResult(error(kOutputTooLarge))) << what;
                // Every sample has at least one byte, so a cap of 0 always fails.
                EXPECT_EQ(inflate_raw(raw, 0), InflateResult(error(kOutputTooLarge))) << what;
            }
        }
    }
}

TEST(InflateError, DebugForm) {
    const std::vector<std::pair<InflateError, std::string>> cases = {
        {kUnexpectedEnd, "UnexpectedEnd"},
        {kOutputTooLarge, "OutputTooLarge"},
        {kBadZlibHeader, "BadZlibHeader"},
        {invalid("reserved block type 3"), "Invalid(\"reserved block type 3\")"},
        {invalid("a \"quoted\" \\ text\n"), "Invalid(\"a \\\"quoted\\\" \\\\ text\\n\")"},
    };
    // debug_string escapes quotes, backslashes and newlines inside the Invalid message.
    for (const auto& [e, text] : cases) EXPECT_EQ(debug_string(e), text);
}

// The table builder itself rejects a length above 15, a case no stream can reach (code-length symbols stop at 15).
TEST(DecodeTable, RejectsLengthAbove15) {
    using namespace inflate_detail;
    std::vector<std::uint32_t> table(kDistTableSize);
    const std::vector<std::uint8_t> ok(30, 5);
    EXPECT_TRUE(build_decode_table(ok, kDistTemplates, kDistMainBits, table));
    std::vector<std::uint8_t> bad(30, 5);
    // Length 16 is above the 15 the table builder allows, so it must return false.
    bad[3] = 16;
    EXPECT_FALSE(build_decode_table(bad, kDistTemplates, kDistMainBits, table));
}

}  // namespace
}  // namespace tw
