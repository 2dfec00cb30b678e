/*
 * Provides the test tools for the decoder: a bit writer and canonical code builder for hand-made
 * streams, zlib for reference compression of generated sample data, and a slow inflater used as
 * the control. Sample bytes from random_bytes, text_like or picture_like go through
 * zlib_compress_with to make streams. slow_inflate_raw and slow_zlib_decompress then give the
 * result the real decoder must match. SlowInflater keeps its read position and output across
 * blocks within one run, so back-references may reach into earlier blocks. slow_inflate_raw builds
 * a fresh SlowInflater for each call.
 */
#pragma once
// Test helpers for the inflate tests: a bit writer for hand-made streams, zlib as the reference compressor, and
// a slow decoder that follows the format rules literally, one bit at a time, as the control for exactly where
// and how the fast decoder must fail.

#include <zlib.h>

#include <array>
#include <cstdint>
#include <expected>
#include <random>
#include <string>
#include <vector>

#include "inflate/inflate.h"

namespace tw::inflate_test {

// Only Invalid errors carry a message; the other kinds below are built with an empty one.
inline InflateError invalid(std::string_view message) { return {InflateErrorKind::Invalid, message}; }
inline const InflateError kUnexpectedEnd{InflateErrorKind::UnexpectedEnd, {}};
inline const InflateError kOutputTooLarge{InflateErrorKind::OutputTooLarge, {}};
inline const InflateError kBadZlibHeader{InflateErrorKind::BadZlibHeader, {}};

// Packs fields least significant bit first, and Huffman codes most significant bit first, as DEFLATE does.
class BitWriter {
public:
    void bits(std::uint32_t value, unsigned count) {
        // Writes the low bit first, so bits(5, 3) puts 1, 0, 1 into the stream.
        for (unsigned i = 0; i < count; ++i) put((value >> i) & 1);
    }
    void code(std::uint32_t code, unsigned length) {
        // Writes from the top bit down, so code(0b110, 3) puts 1, 1, 0, the order a decoder walks
        // a Huffman tree.
        for (unsigned i = length; i-- > 0;) put((code >> i) & 1);
    }
    void align() {
        while (used_ != 0) put(0);
    }
    void byte(std::uint8_t b) {
        // Pads to a byte boundary first, as the bytes of a stored block must start on one.
        align();
        out_.push_back(b);
    }
    // The fixed code of a literal/length symbol (RFC 1951 section 3.2.6).
    void fixed_litlen(unsigned symbol) {
        // Symbol 0 becomes 0x30 in 8 bits, 144 becomes 0x190 in 9, 256 becomes 0 in 7, and 280
        // becomes 0xC0 in 8.
        if (symbol < 144) code(0x30 + symbol, 8);
        else if (symbol < 256) code(0x190 + symbol - 144, 9);
        else if (symbol < 280) code(symbol - 256, 7);
        else code(0xC0 + symbol - 280, 8);
    }
    // used_ counts the bits already filled in the last byte, so after 3 bits it gives 1 * 8 - (8 -
    // 3) = 3.
    std::size_t bit_count() const { return out_.size() * 8 - (used_ ? 8 - used_ : 0); }
    std::vector<std::uint8_t> finish() {
        align();
        return out_;
    }

private:
    void put(unsigned bit) {
        // A new byte is started only when the previous one is full or none exists yet.
        if (used_ == 0) out_.push_back(0);
        out_.back() |= static_cast<std::uint8_t>(bit << used_);
        used_ = (used_ + 1) % 8;
    }
    std::vector<std::uint8_t> out_;
    unsigned used_ = 0;
};

// Canonical codes of a set of code lengths (RFC 1951 section 3.2.2).
inline std::vector<std::uint32_t> canonical_codes(const std::vector<std::uint8_t>& lengths) {
    // Each length must be at most 15, or it indexes past count.
    std::array<std::uint32_t, 16> count{};
    for (auto l : lengths) ++count[l];
    // Unused symbols (length 0) must not take code space.
    count[0] = 0;
    std::array<std::uint32_t, 16> next{};
    std::uint32_t code = 0;
    for (unsigned len = 1; len < 16; ++len) {
        // For lengths {2, 1, 3, 3}, next[1] = 0, next[2] = (0 + 1) << 1 = 2, and next[3] = (2 + 1)
        // << 1 = 6, so the codes come out as 10, 0, 110 and 111.
        code = (code + count[len - 1]) << 1;
        next[len] = code;
    }
    std::vector<std::uint32_t> codes(lengths.size());
    for (std::size_t s = 0; s < lengths.size(); ++s) {
        if (lengths[s] != 0) codes[s] = next[lengths[s]]++;
    }
    return codes;
}

enum class Wrap { Raw, Zlib };

inline std::vector<std::uint8_t> zlib_compress_with(const std::vector<std::uint8_t>& data, int level, int strategy,
                                                    Wrap wrap) {
    z_stream z{};
    // windowBits -15 gives a bare DEFLATE stream; 15 adds the two-byte zlib header and the
    // Adler-32 trailer.
    if (deflateInit2(&z, level, Z_DEFLATED, wrap == Wrap::Raw ? -15 : 15, 8, strategy) != Z_OK) return {};
    // Sized from deflateBound so that one Z_FINISH call can finish the stream.
    std::vector<std::uint8_t> out(deflateBound(&z, data.size()) + 16);
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    // Any failure yields an empty vector rather than a partial stream.
    return rc == Z_STREAM_END ? out : std::vector<std::uint8_t>{};
}

// Sample data of the three kinds the decoder meets: incompressible, text-like and picture-like.
inline std::vector<std::uint8_t> random_bytes(std::size_t n, std::uint32_t seed) {
    // mt19937 output is fixed by the standard, so a seed always gives the same bytes.
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> v(n);
    for (auto& b : v) b = static_cast<std::uint8_t>(rng());
    return v;
}

inline std::vector<std::uint8_t> text_like(std::size_t n, std::uint32_t seed) {
    static const std::array<const char*, 24> words = {
        "the",   "page",   "frame", "text",  "story", "picture", "layout", "of",     "and",  "a",  "to",  "in",
        "Publisher", "font", "bold", "margin", "column", "with", "is", "recovered", "from", "file", "table", "\n"};
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> v;
    // The longest word plus a digit and a space is 11 bytes, so the last pass of the loop stays
    // within the reserved room.
    v.reserve(n + 16);
    while (v.size() < n) {
        const char* w = words[rng() % words.size()];
        while (*w) v.push_back(static_cast<std::uint8_t>(*w++));
        if (rng() % 7 == 0) v.push_back(static_cast<std::uint8_t>('0' + rng() % 10));
        v.push_back(' ');
    }
    // Trims the last word so the result is exactly n bytes.
    v.resize(n);
    return v;
}

inline std::vector<std::uint8_t> picture_like(std::size_t n, std::uint32_t seed) {
    // Scanlines of slowly varying RGB with a little noise, each prefixed by a filter byte, as in PNG data.
    std::mt19937 rng(seed);
    const std::size_t width = 300;
    std::vector<std::uint8_t> v;
    v.reserve(n + width * 3 + 1);
    // Each scanline is 1 + 3 * 300 = 901 bytes, and the last one is cut by the resize below.
    for (std::size_t y = 0; v.size() < n; ++y) {
        // Cycles through the values 0 to 4, the range of PNG filter types.
        v.push_back(static_cast<std::uint8_t>(y % 5));
        for (std::size_t x = 0; x < width; ++x) {
            const unsigned noise = rng() % 4 == 0 ? rng() % 8 : 0;
            // The casts wrap to 8 bits, so the channels ramp slowly and repeat.
            v.push_back(static_cast<std::uint8_t>(x / 3 + noise));
            v.push_back(static_cast<std::uint8_t>(y / 2));
            v.push_back(static_cast<std::uint8_t>((x + y) / 4));
        }
    }
    v.resize(n);
    return v;
}

// A literal reading of the decoding rules: one bit at a time, canonical decoding by walking the code lengths,
// every check in the order the rules give. Slow on purpose; the tests hold the real decoder to it.
class SlowInflater {
public:
    SlowInflater(Bytes data, std::size_t max_out) : data_(data), max_out_(max_out) {}

    InflateResult run() {
        for (;;) {
            // Reads BFINAL and then the 2-bit BTYPE. The first error from any block ends the run
            // with that error.
            auto final_bit = bit();
            if (!final_bit) return std::unexpected(final_bit.error());
            auto type = bits(2);
            if (!type) return std::unexpected(type.error());
            std::expected<void, InflateError> status;
            if (*type == 0) status = stored();
            else if (*type == 1) status = fixed();
            else if (*type == 2) status = dynamic();
            else return std::unexpected(invalid("reserved block type 3"));
            if (!status) return std::unexpected(status.error());
            // Input after the final block is never read.
            if (*final_bit) return out_;
        }
    }

private:
    // count holds the number of codes of each length. symbols lists the used symbols sorted by
    // code length and then by symbol number, which is canonical code order.
    struct Table {
        std::array<int, 16> count{};
        std::vector<int> symbols;
    };

    // Only whole bytes are counted, so a partly read byte still counts as input.
    bool exhausted() const { return pos_ >= data_.size(); }

    std::expected<unsigned, InflateError> bit() {
        if (exhausted()) return std::unexpected(kUnexpectedEnd);
        // bit_ indexes the next bit of data_[pos_], low bit first.
        const unsigned b = (data_[pos_] >> bit_) & 1;
        if (++bit_ == 8) {
            bit_ = 0;
            ++pos_;
        }
        return b;
    }
    std::expected<unsigned, InflateError> bits(unsigned n) {
        unsigned v = 0;
        for (unsigned i = 0; i < n; ++i) {
            auto b = bit();
            if (!b) return std::unexpected(b.error());
            // The first bit read becomes bit 0, so bits(0) reads nothing and returns 0;
            // zero-extra-bit codes rely on this.
            v |= *b << i;
        }
        return v;
    }

    std::expected<void, InflateError> stored() {
        // The rest of the current byte after the block header is dropped. If the header ended on a
        // byte boundary, nothing is skipped.
        if (bit_ != 0) {
            bit_ = 0;
            ++pos_;
        }
        std::array<unsigned, 4> b{};
        for (auto& x : b) {
            if (exhausted()) return std::unexpected(kUnexpectedEnd);
            x = data_[pos_++];
        }
        const unsigned len = b[0] | (b[1] << 8);
        const unsigned nlen = b[2] | (b[3] << 8);
        // For LEN 700 (0x02BC), NLEN must be 0xFD43, which makes the XOR 0xFFFF.
        if ((len ^ nlen) != 0xFFFF) return std::unexpected(invalid("stored block length check failed"));
        // The cap is checked before any data byte is read, so a block too long for the cap fails
        // as OutputTooLarge even if its bytes are also cut off.
        if (out_.size() + len > max_out_) return std::unexpected(kOutputTooLarge);
        for (unsigned i = 0; i < len; ++i) {
            if (exhausted()) return std::unexpected(kUnexpectedEnd);
            out_.push_back(data_[pos_++]);
        }
        return {};
    }

    static std::expected<Table, InflateError> build(const std::vector<int>& lengths) {
        Table t;
        for (int l : lengths) {
            if (l > 15) return std::unexpected(invalid("code length exceeds 15"));
            ++t.count[static_cast<std::size_t>(l)];
        }
        // Zero lengths mark unused symbols and get no slot in symbols.
        t.count[0] = 0;
        std::array<int, 16> offs{};
        // offs[len] becomes the first slot for codes of that length. With counts 1, 1 and 2 at
        // lengths 1, 2 and 3, the slots start at 0, 1 and 2.
        for (int len = 1; len < 15; ++len) offs[len + 1] = offs[len] + t.count[len];
        t.symbols.resize(static_cast<std::size_t>(offs[15] + t.count[15]));
        for (std::size_t s = 0; s < lengths.size(); ++s) {
            if (lengths[s] != 0) t.symbols[static_cast<std::size_t>(offs[lengths[s]]++)] = static_cast<int>(s);
        }
        return t;
    }

    std::expected<int, InflateError> decode(const Table& t) {
        // code holds the bits read so far, most significant first. first is the smallest code of
        // the current length, and index is the number of symbols with shorter codes.
        long long code = 0, first = 0, index = 0;
        for (int len = 1; len <= 15; ++len) {
            auto b = bit();
            if (!b) return std::unexpected(b.error());
            code |= *b;
            const long long count = t.count[static_cast<std::size_t>(len)];
            // For lengths {2, 1, 3, 3} and input bits 1, 0: at length 1, code 1 is not below first
            // 0 plus count 1. At length 2, first is 2, code is 2, and 2 - 2 < 1, so the symbol at
            // index 1 + 0 is returned, the symbol with length 2.
            if (code - first < count) {
                const long long i = index + code - first;
                if (i < 0 || i >= static_cast<long long>(t.symbols.size())) {
                    return std::unexpected(invalid("Huffman symbol out of range"));
                }
                return t.symbols[static_cast<std::size_t>(i)];
            }
            index += count;
            first = (first + count) * 2;
            code *= 2;
        }
        // A bit string that matches no code within 15 bits ends here. This is how incomplete or
        // empty tables fail when an unused code is read.
        return std::unexpected(invalid("Huffman code too long"));
    }

    std::expected<void, InflateError> fixed() {
        std::vector<int> l(288);
        // The same ranges of 8, 9, 7 and 8 bits that BitWriter::fixed_litlen writes.
        for (int s = 0; s < 288; ++s) l[static_cast<std::size_t>(s)] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
        auto lit = build(l);
        // Thirty 5-bit codes leave 11110 and 11111 unused. Reading either runs on to the 15-bit
        // limit in decode and fails there, or earlier with UnexpectedEnd.
        auto dist = build(std::vector<int>(30, 5));
        return codes(*lit, *dist);
    }

    std::expected<void, InflateError> dynamic() {
        // Code-length code lengths arrive in this order. Entries not sent stay 0.
        static constexpr std::array<int, 19> order = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
        auto hlit = bits(5);
        if (!hlit) return std::unexpected(hlit.error());
        auto hdist = bits(5);
        if (!hdist) return std::unexpected(hdist.error());
        auto hclen = bits(4);
        if (!hclen) return std::unexpected(hclen.error());
        // Gives 257 to 288 literal/length codes, 1 to 32 distance codes and 4 to 19 code-length
        // codes.
        const std::size_t nlit = *hlit + 257, ndist = *hdist + 1, nclen = *hclen + 4;
        std::vector<int> cl(19);
        for (std::size_t i = 0; i < nclen; ++i) {
            auto v = bits(3);
            if (!v) return std::unexpected(v.error());
            cl[static_cast<std::size_t>(order[i])] = static_cast<int>(*v);
        }
        auto cl_table = build(cl);
        if (!cl_table) return std::unexpected(cl_table.error());
        // Literal and distance lengths share one array, so a repeat may run across the boundary
        // between them.
        std::vector<int> lengths(nlit + ndist);
        std::size_t i = 0;
        while (i < lengths.size()) {
            auto sym = decode(*cl_table);
            if (!sym) return std::unexpected(sym.error());
            if (*sym < 16) {
                lengths[i++] = *sym;
            } else if (*sym == 16) {
                if (i == 0) return std::unexpected(invalid("repeat with no previous length"));
                auto r = bits(2);
                if (!r) return std::unexpected(r.error());
                // Symbol 16 copies the previous length 3 to 6 times. The bound is checked at each
                // step, so an overrun fails without writing past the table.
                for (unsigned k = 0; k < 3 + *r; ++k) {
                    if (i >= lengths.size()) return std::unexpected(invalid("length repeat overflows table"));
                    lengths[i] = lengths[i - 1];
                    ++i;
                }
            } else if (*sym == 17 || *sym == 18) {
                auto r = bits(*sym == 17 ? 3 : 7);
                if (!r) return std::unexpected(r.error());
                // Symbol 17 writes 3 to 10 zeros and symbol 18 writes 11 to 138. For example, 18
                // with extra bits 127 gives 11 + 127 = 138.
                for (unsigned k = 0; k < (*sym == 17 ? 3u : 11u) + *r; ++k) {
                    if (i >= lengths.size()) return std::unexpected(invalid("zero repeat overflows table"));
                    lengths[i++] = 0;
                }
            } else {
                return std::unexpected(invalid("bad code-length symbol"));
            }
        }
        // The first nlit lengths form the literal/length table and the rest form the distance
        // table.
        auto lit = build(std::vector<int>(lengths.begin(), lengths.begin() + static_cast<std::ptrdiff_t>(nlit)));
        if (!lit) return std::unexpected(lit.error());
        auto dist = build(std::vector<int>(lengths.begin() + static_cast<std::ptrdiff_t>(nlit), lengths.end()));
        if (!dist) return std::unexpected(dist.error());
        return codes(*lit, *dist);
    }

    std::expected<void, InflateError> codes(const Table& lit, const Table& dist) {
        static constexpr std::array<int, 29> lbase = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                                      31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
        static constexpr std::array<int, 29> lext = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                     2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
        static constexpr std::array<int, 30> dbase = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                                      33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                                      1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
        static constexpr std::array<int, 30> dext = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                     6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
        for (;;) {
            auto sym = decode(lit);
            if (!sym) return std::unexpected(sym.error());
            if (*sym < 256) {
                if (out_.size() >= max_out_) return std::unexpected(kOutputTooLarge);
                out_.push_back(static_cast<std::uint8_t>(*sym));
            } else if (*sym == 256) {
                return {};
            } else if (*sym >= 286) {
                return std::unexpected(invalid("literal/length symbol out of range"));
            } else {
                const auto li = static_cast<std::size_t>(*sym - 257);
                // Symbol 270 gives li 13: base 23 plus 2 extra bits, so lengths 23 to 26.
                auto e = bits(static_cast<unsigned>(lext[li]));
                if (!e) return std::unexpected(e.error());
                const std::size_t length = static_cast<std::size_t>(lbase[li]) + *e;
                // With the input used up, the distance code would fail at its first bit. Returning
                // here gives that same UnexpectedEnd.
                if (exhausted()) return std::unexpected(kUnexpectedEnd);
                auto dsym = decode(dist);
                if (!dsym) return std::unexpected(dsym.error());
                // Reachable only in dynamic blocks, where up to 32 distance codes can be defined.
                if (*dsym >= 30) return std::unexpected(invalid("distance symbol out of range"));
                const auto di = static_cast<std::size_t>(*dsym);
                auto de = bits(static_cast<unsigned>(dext[di]));
                if (!de) return std::unexpected(de.error());
                // Symbol 4 gives base 5 plus 1 extra bit, so distance 5 or 6.
                const std::size_t distance = static_cast<std::size_t>(dbase[di]) + *de;
                // The distance is checked before the cap, so a bad distance is reported even when
                // the copy would also pass the cap.
                if (distance > out_.size()) return std::unexpected(invalid("back-reference before output start"));
                if (out_.size() + length > max_out_) return std::unexpected(kOutputTooLarge);
                // Bytes are copied one at a time so that a distance shorter than the length
                // repeats fresh output. Distance 1 with length 5 repeats the last byte five times.
                for (std::size_t k = 0; k < length; ++k) out_.push_back(out_[out_.size() - distance]);
            }
            // The next symbol could not start, so this reports the same error one step early.
            if (exhausted()) return std::unexpected(kUnexpectedEnd);
        }
    }

    Bytes data_;
    std::size_t max_out_;
    std::size_t pos_ = 0;
    unsigned bit_ = 0;
    std::vector<std::uint8_t> out_;
};

inline InflateResult slow_inflate_raw(Bytes data, std::size_t max_out) { return SlowInflater(data, max_out).run(); }

// A readable form of a result for assertion messages.
inline std::string describe(const InflateResult& r) {
    if (r) return "ok(" + std::to_string(r->size()) + " bytes)";
    return debug_string(r.error());
}

}  // namespace tw::inflate_test

namespace tw::inflate_test {

// The zlib wrapping rules over the slow decoder.
inline InflateResult slow_zlib_decompress(Bytes data, std::size_t max_out) {
    // Two header bytes and the four-byte Adler-32 trailer need at least 6 bytes.
    if (data.size() < 6) return std::unexpected(kBadZlibHeader);
    // Needs compression method 8, a header where CMF * 256 + FLG is a multiple of 31 (0x78 0x9C
    // gives 30876 = 31 * 996), and the preset-dictionary flag clear.
    if ((data[0] & 0x0F) != 8 || ((data[0] * 256u + data[1]) % 31) != 0 || (data[1] & 0x20) != 0) {
        return std::unexpected(kBadZlibHeader);
    }
    // The trailer is split off first, so the raw decoder sees only the bytes between the header
    // and the last four.
    auto out = slow_inflate_raw(data.subspan(2, data.size() - 6), max_out);
    if (!out) return out;
    const std::uint32_t adler = static_cast<std::uint32_t>(
        adler32(1, out->empty() ? nullptr : out->data(), static_cast<uInt>(out->size())));
    const std::size_t n = data.size();
    // The trailer is stored most significant byte first, unlike the DEFLATE bit fields.
    const std::uint32_t stored = (std::uint32_t{data[n - 4]} << 24) | (std::uint32_t{data[n - 3]} << 16) |
                                 (std::uint32_t{data[n - 2]} << 8) | data[n - 1];
    if (adler != stored) return std::unexpected(invalid("zlib Adler-32 checksum mismatch"));
    return out;
}

}  // namespace tw::inflate_test
