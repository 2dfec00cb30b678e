// Dynamic-Huffman DEFLATE blocks (RFC 1951 section 3.2.7) from the token list, and the zlib stream around them.

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "deflate/deflate_internal.h"
#include "inflate/deflate_format.h"

namespace tw::deflate_detail {

namespace {

using namespace deflate_format;

constexpr unsigned kLiteralSymbols = 286;
constexpr unsigned kDistanceSymbols = 30;
constexpr unsigned kCodeLengthSymbols = 19;
constexpr std::uint16_t kEndOfBlock = 256;

// Symbol index (0-28) of every match length 0-258; entries below 3 are unused.
constexpr std::array<std::uint8_t, 259> kLengthIndex = [] {
    std::array<std::uint8_t, 259> table{};
    for (unsigned i = 0; i < kLengthBase.size(); ++i) {
        const unsigned end = i + 1 < kLengthBase.size() ? kLengthBase[i + 1] : 259;
        for (unsigned len = kLengthBase[i]; len < end; ++len) {
            table[len] = static_cast<std::uint8_t>(i);
        }
    }
    return table;
}();

// Distance symbol of distance d: entry d - 1 for d up to 256, entry 256 + ((d - 1) >> 7) above, since from
// distance 257 on every symbol covers a whole number of 128-distance steps.
constexpr std::array<std::uint8_t, 512> kDistanceIndex = [] {
    std::array<std::uint8_t, 512> table{};
    for (unsigned i = 0; i < kDistanceBase.size(); ++i) {
        const unsigned first = kDistanceBase[i];
        const unsigned end = first + (1u << kDistanceExtra[i]);
        for (unsigned d = first; d < end; ++d) {
            if (d <= 256) {
                table[d - 1] = static_cast<std::uint8_t>(i);
            } else {
                table[256 + ((d - 1) >> 7)] = static_cast<std::uint8_t>(i);
            }
        }
    }
    return table;
}();

unsigned distance_index(std::uint32_t distance) {
    return distance <= 256 ? kDistanceIndex[distance - 1] : kDistanceIndex[256 + ((distance - 1) >> 7)];
}

// Packs fields from the least significant bit of each output byte upwards. Whole bytes are gathered in a small
// buffer, eight written at a time, and appended to the output a few kilobytes at a time.
class BitWriter {
public:
    explicit BitWriter(std::vector<std::uint8_t>& out) : out_(out) {}

    // The low count bits of bits, least significant first; count at most 32.
    void put(std::uint32_t bits, unsigned count) {
        acc_ |= static_cast<std::uint64_t>(bits) << fill_;
        fill_ += count;
        if (fill_ >= 32) {
            // acc_ holds fewer than 64 bits, so the eight bytes stored are all that is pending; the four whole
            // ones below the remaining fill_ - 32 bits move on.
            if (used_ + 8 > buffer_.size()) {
                flush();
            }
            store_le64(buffer_.data() + used_, acc_);
            used_ += 4;
            acc_ >>= 32;
            fill_ -= 32;
        }
    }

    // Writes the partly filled last byte with its upper bits 0.
    void finish() {
        while (fill_ > 0) {
            if (used_ == buffer_.size()) {
                flush();
            }
            buffer_[used_++] = static_cast<std::uint8_t>(acc_);
            acc_ >>= 8;
            fill_ = fill_ > 8 ? fill_ - 8 : 0;
        }
        flush();
    }

private:
    static void store_le64(std::uint8_t* at, std::uint64_t value) {
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(at, &value, 8);
        } else {
            for (int i = 0; i < 8; ++i) {
                at[i] = static_cast<std::uint8_t>(value >> (8 * i));
            }
        }
    }

    void flush() {
        out_.insert(out_.end(), buffer_.data(), buffer_.data() + used_);
        used_ = 0;
    }

    std::vector<std::uint8_t>& out_;
    std::array<std::uint8_t, 4096> buffer_;
    std::size_t used_ = 0;
    std::uint64_t acc_ = 0;
    unsigned fill_ = 0;
};

// Huffman codes are sent most significant bit first; reversing them once lets every write go through put().
struct PackedCode {
    std::uint16_t bits = 0;
    std::uint8_t length = 0;
};

std::vector<PackedCode> pack_codes(std::span<const std::uint8_t> lengths) {
    const std::vector<std::uint16_t> codes = assign_canonical_codes(lengths);
    std::vector<PackedCode> packed(lengths.size());
    for (std::size_t s = 0; s < lengths.size(); ++s) {
        std::uint32_t reversed = 0;
        for (unsigned b = 0; b < lengths[s]; ++b) {
            reversed |= ((codes[s] >> b) & 1u) << (lengths[s] - 1 - b);
        }
        packed[s] = {static_cast<std::uint16_t>(reversed), lengths[s]};
    }
    return packed;
}

// One past the last non-zero entry, at least minimum.
unsigned used_count(std::span<const std::uint8_t> lengths, unsigned minimum) {
    unsigned used = static_cast<unsigned>(lengths.size());
    while (used > 0 && lengths[used - 1] == 0) {
        --used;
    }
    return std::max(used, minimum);
}

constexpr std::array<std::uint8_t, 19> kExtraBitsOfCodeLengthSymbol = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                                       0, 0, 0, 0, 0, 0, 2, 3, 7};

void write_block(std::span<const Token> tokens, bool final_block, BitWriter& writer) {
    std::array<std::uint32_t, kLiteralSymbols> literal_freq{};
    std::array<std::uint32_t, kDistanceSymbols> distance_freq{};
    for (const Token& t : tokens) {
        if (t.is_literal()) {
            ++literal_freq[t.value];
        } else {
            ++literal_freq[257 + kLengthIndex[t.value]];
            ++distance_freq[distance_index(t.distance)];
        }
    }
    ++literal_freq[kEndOfBlock];

    const std::vector<std::uint8_t> literal_lengths = build_code_lengths(literal_freq, 15);
    const std::vector<std::uint8_t> distance_lengths = build_code_lengths(distance_freq, 15);
    const unsigned hlit = used_count(literal_lengths, 257);
    const unsigned hdist = used_count(distance_lengths, 1);

    std::vector<std::uint8_t> all_lengths(literal_lengths.begin(), literal_lengths.begin() + hlit);
    all_lengths.insert(all_lengths.end(), distance_lengths.begin(), distance_lengths.begin() + hdist);
    const std::vector<CodeLengthSymbol> sequence = run_length_code(all_lengths);

    std::array<std::uint32_t, kCodeLengthSymbols> cl_freq{};
    for (const CodeLengthSymbol& s : sequence) {
        ++cl_freq[s.symbol];
    }
    const std::vector<std::uint8_t> cl_lengths = build_code_lengths(cl_freq, 7);
    std::array<std::uint8_t, kCodeLengthSymbols> cl_in_order{};
    for (unsigned i = 0; i < kCodeLengthSymbols; ++i) {
        cl_in_order[i] = cl_lengths[kCodeLengthOrder[i]];
    }
    const unsigned hclen = used_count(cl_in_order, 4);

    writer.put(final_block ? 1 : 0, 1);
    writer.put(2, 2);
    writer.put(hlit - 257, 5);
    writer.put(hdist - 1, 5);
    writer.put(hclen - 4, 4);
    for (unsigned i = 0; i < hclen; ++i) {
        writer.put(cl_in_order[i], 3);
    }
    const std::vector<PackedCode> cl_codes = pack_codes(cl_lengths);
    for (const CodeLengthSymbol& s : sequence) {
        writer.put(cl_codes[s.symbol].bits, cl_codes[s.symbol].length);
        if (const unsigned extra = kExtraBitsOfCodeLengthSymbol[s.symbol]; extra != 0) {
            writer.put(s.extra, extra);
        }
    }

    const std::vector<PackedCode> literal_codes = pack_codes(literal_lengths);
    const std::vector<PackedCode> distance_codes = pack_codes(distance_lengths);
    for (const Token& t : tokens) {
        if (t.is_literal()) {
            writer.put(literal_codes[t.value].bits, literal_codes[t.value].length);
            continue;
        }
        // Each code goes out together with its extra bits, which follow it directly: at most 15 + 5 and
        // 15 + 13 bits.
        const unsigned li = kLengthIndex[t.value];
        const PackedCode& lc = literal_codes[257 + li];
        writer.put(lc.bits | static_cast<std::uint32_t>(t.value - kLengthBase[li]) << lc.length,
                   lc.length + kLengthExtra[li]);
        const unsigned di = distance_index(t.distance);
        const PackedCode& dc = distance_codes[di];
        writer.put(dc.bits | static_cast<std::uint32_t>(t.distance - kDistanceBase[di]) << dc.length,
                   dc.length + kDistanceExtra[di]);
    }
    writer.put(literal_codes[kEndOfBlock].bits, literal_codes[kEndOfBlock].length);
}

void put_u32be(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

}  // namespace

std::vector<CodeLengthSymbol> run_length_code(std::span<const std::uint8_t> lengths) {
    std::vector<CodeLengthSymbol> out;
    std::size_t i = 0;
    while (i < lengths.size()) {
        const std::uint8_t value = lengths[i];
        std::size_t run = 1;
        while (i + run < lengths.size() && lengths[i + run] == value) {
            ++run;
        }
        i += run;
        std::size_t remaining = run;
        if (value != 0) {
            out.push_back({value, 0});
            --remaining;
            while (remaining > 2) {
                const std::size_t n = std::min<std::size_t>(remaining, 6);
                out.push_back({16, static_cast<std::uint8_t>(n - 3)});
                remaining -= n;
            }
        } else {
            while (remaining > 10) {
                const std::size_t n = std::min<std::size_t>(remaining, 138);
                out.push_back({18, static_cast<std::uint8_t>(n - 11)});
                remaining -= n;
            }
            while (remaining > 2) {
                const std::size_t n = std::min<std::size_t>(remaining, 10);
                out.push_back({17, static_cast<std::uint8_t>(n - 3)});
                remaining -= n;
            }
        }
        for (; remaining > 0; --remaining) {
            out.push_back({value, 0});
        }
    }
    return out;
}

std::vector<std::uint8_t> build_compressed_stream(Bytes data) {
    std::vector<std::uint8_t> out;
    // Room for an attempt as long as the stored stream, so that even incompressible input never reallocates.
    out.reserve(data.size() + data.size() / 8 + 1024);
    out.push_back(kZlibHeader[0]);
    out.push_back(kZlibHeader[1]);
    BitWriter writer(out);
    Tokenizer tokenizer(data);
    std::vector<Token> tokens;
    tokens.reserve(kTokensPerBlock + 1);
    for (;;) {
        tokenizer.fill(tokens, kTokensPerBlock);
        const std::size_t count = std::min(kTokensPerBlock, tokens.size());
        // A block is final when the input is used up and no token spilled over into a next block.
        const bool final_block = tokenizer.done() && count == tokens.size();
        write_block(std::span<const Token>(tokens).first(count), final_block, writer);
        tokens.erase(tokens.begin(), tokens.begin() + static_cast<std::ptrdiff_t>(count));
        if (final_block) {
            break;
        }
    }
    writer.finish();
    put_u32be(out, adler32(data));
    return out;
}

}  // namespace tw::deflate_detail
