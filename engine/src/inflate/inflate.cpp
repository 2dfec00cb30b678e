#include "inflate/inflate.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "inflate/deflate_format.h"
#include "inflate/huffman_table.h"

namespace tw {
namespace {

using namespace inflate_detail;

// The ways a stream can break the format, and the fixed text each one reports.
enum class Fault : std::uint8_t {
    ReservedBlockType,
    StoredLengthCheck,
    CodeLengthTooBig,
    CodeTooLong,
    SymbolOutOfRange,  // cannot arise with canonical tables; kept so the set of texts is complete
    LitLenOutOfRange,
    DistanceOutOfRange,
    BackReferenceBeforeStart,
    RepeatWithoutPrevious,
    LengthRepeatOverflow,
    ZeroRepeatOverflow,
    BadCodeLengthSymbol,  // the 19-symbol code-length table cannot produce one
    AdlerMismatch,
};

constexpr std::array<std::string_view, 13> kFaultMessages = {
    "reserved block type 3",
    "stored block length check failed",
    "code length exceeds 15",
    "Huffman code too long",
    "Huffman symbol out of range",
    "literal/length symbol out of range",
    "distance symbol out of range",
    "back-reference before output start",
    "repeat with no previous length",
    "length repeat overflows table",
    "zero repeat overflows table",
    "bad code-length symbol",
    "zlib Adler-32 checksum mismatch",
};

std::unexpected<InflateError> fail(Fault fault) {
    return std::unexpected(InflateError{InflateErrorKind::Invalid, kFaultMessages[static_cast<std::size_t>(fault)]});
}
std::unexpected<InflateError> fail(InflateErrorKind kind) { return std::unexpected(InflateError{kind, {}}); }

using Status = std::expected<void, InflateError>;

// Order in which a dynamic block sends the code-length code lengths (RFC 1951 section 3.2.7).

constexpr std::uint64_t low_mask(unsigned bits) { return (std::uint64_t{1} << bits) - 1; }

std::uint64_t load_le64(const std::uint8_t* p) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

std::uint32_t lookup(const std::uint32_t* table, unsigned main_bits, std::uint64_t bits) {
    std::uint32_t entry = table[bits & low_mask(main_bits)];
    if (entry_kind(entry) == EntryKind::Subtable) {
        entry = table[entry_value(entry) + ((bits >> main_bits) & low_mask(entry_extra(entry)))];
    }
    return entry;
}

// The input cursor: a 64-bit buffer of upcoming bits, first bit lowest.
//
// Near the end of the input the checked refill appends zero bytes past the end ("phantom" bytes) instead of
// reading there, and counts them. The checked paths compare what they are about to take with real_bits()
// before taking it, so a phantom bit is never consumed and never decides anything: running out of input is
// reported exactly where a reader taking one bit at a time would run out.
//
// The word refill may leave bits of the next unread byte above `count`; they are that byte's real bits, so
// OR-ing the byte in again later changes nothing.
struct BitStream {
    const std::uint8_t* next;
    const std::uint8_t* end;
    std::uint64_t buf = 0;
    unsigned count = 0;    // bits held in buf, phantom ones included
    unsigned phantom = 0;  // zero bytes held in buf beyond the end of the input (always the last ones)

    unsigned real_bits() const { return count - 8 * phantom; }

    void refill_checked() {
        while (count <= 56) {
            std::uint64_t byte = 0;
            if (next != end) {
                byte = *next++;
            } else {
                ++phantom;
            }
            buf |= byte << count;
            count += 8;
        }
    }

    void consume(unsigned bits) {
        buf >>= bits;
        count -= bits;
    }

    std::expected<std::uint32_t, InflateError> take(unsigned bits) {
        refill_checked();
        if (bits > real_bits()) return fail(InflateErrorKind::UnexpectedEnd);
        const auto value = static_cast<std::uint32_t>(buf & low_mask(bits));
        consume(bits);
        return value;
    }

    // Drops the rest of the current byte and hands the whole bytes still buffered back to the input.
    void align_to_byte() {
        consume(count % 8);
        next -= count / 8 - phantom;
        buf = 0;
        count = 0;
        phantom = 0;
    }

    std::size_t bytes_left() const { return static_cast<std::size_t>(end - next); }
};

struct DynamicTables {
    std::array<std::uint32_t, kLitLenTableSize> litlen;
    std::array<std::uint32_t, kDistTableSize> dist;
    std::array<std::uint32_t, kCodeLenTableSize> codelen;
};

struct FixedTables {
    std::array<std::uint32_t, kLitLenTableSize> litlen{};
    std::array<std::uint32_t, kDistTableSize> dist{};

    FixedTables() {
        std::array<std::uint8_t, 288> lengths{};
        std::fill(lengths.begin(), lengths.begin() + 144, 8);
        std::fill(lengths.begin() + 144, lengths.begin() + 256, 9);
        std::fill(lengths.begin() + 256, lengths.begin() + 280, 7);
        std::fill(lengths.begin() + 280, lengths.end(), 8);
        build_decode_table(lengths, kLitLenTemplates, kLitLenMainBits, litlen);
        std::array<std::uint8_t, 30> dist_lengths{};
        dist_lengths.fill(5);
        build_decode_table(dist_lengths, kDistTemplates, kDistMainBits, dist);
    }
};

// The fixed code never changes, so its tables are built once and shared (read-only) by every call.
const FixedTables& fixed_tables() {
    static const FixedTables tables;
    return tables;
}

// Room the fast loop keeps free past the output end: the longest match (258) plus the 8-byte overshoot of the
// word-wise match copy.
constexpr std::size_t kFastOutMargin = 258 + 8;
// Input the fast loop keeps ahead: one 8-byte word load per symbol. After that refill the buffer holds at
// least 56 real bits, and one literal/length code with its extra bits (15 + 5) and one distance code with
// its extra bits (15 + 13) take at most 48, so nothing in the fast loop can run out of input.
constexpr std::size_t kFastInMargin = 8;

// Copies a match of `length` bytes from `distance` bytes back; the source may overlap what is written. May
// write up to 7 bytes past the match (inside the fast loop's margin).
inline void copy_match_fast(std::uint8_t* dst, std::size_t distance, std::size_t length) {
    const std::uint8_t* src = dst - distance;
    if (distance >= 8) {
        // Each 8-byte step reads bytes that are already final, since the source trails by 8 or more.
        std::uint8_t* const stop = dst + length;
        do {
            std::memcpy(dst, src, 8);
            dst += 8;
            src += 8;
        } while (dst < stop);
    } else if (distance == 1) {
        std::memset(dst, *src, length);
    } else {
        // A period of 2 to 7 bytes. The first 8 bytes go one by one (each may read one just written); they
        // are the whole of most such matches. Beyond them, the 8 bytes starting at any multiple of the period
        // are the same, so that word is stored at steps of the largest multiple of the period within 8:
        // stores only, as reloading what was just stored would stall on store forwarding.
        for (std::size_t i = 0; i < 8; ++i) dst[i] = src[i];
        if (length > 8) {
            static constexpr std::array<std::uint8_t, 8> kStep = {0, 8, 8, 6, 8, 5, 6, 7};
            const std::size_t step = kStep[distance];
            std::uint64_t word;
            std::memcpy(&word, dst, 8);
            for (std::size_t done = step; done < length; done += step) std::memcpy(dst + done, &word, 8);
        }
    }
}

class Inflater {
public:
    Inflater(Bytes data, std::size_t max_out) : max_out_(max_out) {
        bits_.next = data.data();
        bits_.end = data.data() + data.size();
        // A first guess from typical ratios, held to 16 MiB so that a large input does not claim memory before
        // it has produced anything; the buffer then doubles as the output grows and never passes the cap.
        constexpr std::size_t kMaxGuess = std::size_t{16} << 20;
        const std::size_t guess = data.size() < kMaxGuess / 4 ? data.size() * 4 : kMaxGuess;
        out_.resize(std::min(max_out_, std::max<std::size_t>(guess, 1024)));
    }

    Status run();

    std::vector<std::uint8_t> take_output() {
        out_.resize(out_len_);
        return std::move(out_);
    }

private:
    Status stored_block();
    Status read_dynamic_tables();
    Status block_codes(const std::uint32_t* litlen, const std::uint32_t* dist);
    std::expected<bool, InflateError> fast_codes(const std::uint32_t* litlen, const std::uint32_t* dist);
    std::expected<bool, InflateError> checked_code(const std::uint32_t* litlen, const std::uint32_t* dist);
    std::expected<std::uint32_t, InflateError> decode_checked(const std::uint32_t* table, unsigned main_bits);

    std::size_t room() const { return out_.size() - out_len_; }
    // Grows the buffer so that `need` more bytes fit; the caller has checked them against the cap.
    void make_room(std::size_t need) {
        if (room() >= need) return;
        const std::size_t doubled = out_.size() > max_out_ / 2 ? max_out_ : out_.size() * 2;
        out_.resize(std::min(max_out_, std::max({doubled, out_len_ + need, std::size_t{4096}})));
    }

    BitStream bits_;
    std::vector<std::uint8_t> out_;  // out_.size() is the buffer; out_len_ bytes of it are output
    std::size_t out_len_ = 0;
    std::size_t max_out_;
    std::unique_ptr<DynamicTables> dynamic_;
};

Status Inflater::run() {
    for (;;) {
        auto header = bits_.take(3);
        if (!header) return std::unexpected(header.error());
        const bool final_block = (*header & 1) != 0;
        Status status;
        switch (*header >> 1) {
            case 0:
                status = stored_block();
                break;
            case 1:
                status = block_codes(fixed_tables().litlen.data(), fixed_tables().dist.data());
                break;
            case 2:
                status = read_dynamic_tables();
                if (status) status = block_codes(dynamic_->litlen.data(), dynamic_->dist.data());
                break;
            default:
                return fail(Fault::ReservedBlockType);
        }
        if (!status) return status;
        if (final_block) return {};
    }
}

Status Inflater::stored_block() {
    bits_.align_to_byte();
    if (bits_.bytes_left() < 4) return fail(InflateErrorKind::UnexpectedEnd);
    const std::uint8_t* p = bits_.next;
    const std::size_t len = p[0] | (std::size_t{p[1]} << 8);
    const std::size_t nlen = p[2] | (std::size_t{p[3]} << 8);
    bits_.next += 4;
    if ((len ^ nlen) != 0xFFFF) return fail(Fault::StoredLengthCheck);
    if (len > max_out_ - out_len_) return fail(InflateErrorKind::OutputTooLarge);
    if (len > bits_.bytes_left()) return fail(InflateErrorKind::UnexpectedEnd);
    make_room(len);
    if (len != 0) std::memcpy(out_.data() + out_len_, bits_.next, len);
    out_len_ += len;
    bits_.next += len;
    return {};
}

std::expected<std::uint32_t, InflateError> Inflater::decode_checked(const std::uint32_t* table, unsigned main_bits) {
    bits_.refill_checked();
    const std::uint32_t entry = lookup(table, main_bits, bits_.buf);
    if (entry_bits(entry) > bits_.real_bits()) return fail(InflateErrorKind::UnexpectedEnd);
    if (entry_kind(entry) == EntryKind::TooLong) return fail(Fault::CodeTooLong);
    bits_.consume(entry_bits(entry));
    return entry;
}

Status Inflater::read_dynamic_tables() {
    auto hlit = bits_.take(5);
    if (!hlit) return std::unexpected(hlit.error());
    auto hdist = bits_.take(5);
    if (!hdist) return std::unexpected(hdist.error());
    auto hclen = bits_.take(4);
    if (!hclen) return std::unexpected(hclen.error());
    const std::size_t litlen_count = *hlit + 257;
    const std::size_t total = litlen_count + *hdist + 1;

    if (!dynamic_) dynamic_ = std::make_unique_for_overwrite<DynamicTables>();
    DynamicTables& tables = *dynamic_;

    std::array<std::uint8_t, kCodeLenSymbols> codelen_lengths{};
    for (std::size_t i = 0; i < *hclen + 4; ++i) {
        auto length = bits_.take(3);
        if (!length) return std::unexpected(length.error());
        codelen_lengths[deflate_format::kCodeLengthOrder[i]] = static_cast<std::uint8_t>(*length);
    }
    if (!build_decode_table(codelen_lengths, kCodeLenTemplates, kCodeLenMainBits, tables.codelen)) {
        return fail(Fault::CodeLengthTooBig);
    }

    std::array<std::uint8_t, kLitLenSymbols + kDistSymbols> lengths{};
    std::size_t index = 0;
    while (index < total) {
        auto entry = decode_checked(tables.codelen.data(), kCodeLenMainBits);
        if (!entry) return std::unexpected(entry.error());
        const unsigned symbol = entry_value(*entry);
        if (symbol < 16) {
            lengths[index++] = static_cast<std::uint8_t>(symbol);
            continue;
        }
        if (symbol == 16) {
            if (index == 0) return fail(Fault::RepeatWithoutPrevious);
            auto extra = bits_.take(2);
            if (!extra) return std::unexpected(extra.error());
            const std::size_t repeat = 3 + *extra;
            if (repeat > total - index) return fail(Fault::LengthRepeatOverflow);
            std::fill_n(lengths.begin() + static_cast<std::ptrdiff_t>(index), repeat, lengths[index - 1]);
            index += repeat;
        } else if (symbol == 17 || symbol == 18) {
            auto extra = symbol == 17 ? bits_.take(3) : bits_.take(7);
            if (!extra) return std::unexpected(extra.error());
            const std::size_t repeat = (symbol == 17 ? 3 : 11) + *extra;
            if (repeat > total - index) return fail(Fault::ZeroRepeatOverflow);
            index += repeat;  // the lengths start out zero
        } else {
            return fail(Fault::BadCodeLengthSymbol);
        }
    }

    const std::span<const std::uint8_t> all(lengths.data(), total);
    if (!build_decode_table(all.first(litlen_count), kLitLenTemplates, kLitLenMainBits, tables.litlen) ||
        !build_decode_table(all.subspan(litlen_count), kDistTemplates, kDistMainBits, tables.dist)) {
        return fail(Fault::CodeLengthTooBig);
    }
    return {};
}

Status Inflater::block_codes(const std::uint32_t* litlen, const std::uint32_t* dist) {
    for (;;) {
        if (bits_.bytes_left() >= kFastInMargin) {
            if (room() < kFastOutMargin && max_out_ - out_len_ >= kFastOutMargin) make_room(kFastOutMargin);
            if (room() >= kFastOutMargin) {
                auto done = fast_codes(litlen, dist);
                if (!done) return std::unexpected(done.error());
                if (*done) return {};
                continue;
            }
        }
        auto done = checked_code(litlen, dist);
        if (!done) return std::unexpected(done.error());
        if (*done) return {};
    }
}

// Decodes symbols while the input and output margins hold, without any end-of-buffer checks (see
// kFastInMargin and kFastOutMargin). True when the block's end-of-block code was decoded, false when a margin
// ran out. The state lives in locals here: stores through the output pointer could alias the members.
std::expected<bool, InflateError> Inflater::fast_codes(const std::uint32_t* litlen, const std::uint32_t* dist) {
    const std::uint8_t* in = bits_.next;
    const std::uint8_t* const in_end = bits_.end;
    std::uint64_t buf = bits_.buf;
    unsigned count = bits_.count;
    std::uint8_t* const out_begin = out_.data();
    std::uint8_t* out = out_begin + out_len_;
    std::uint8_t* const out_fast_end = out_begin + out_.size() - kFastOutMargin;
    bool block_done = false;

    while (in_end - in >= static_cast<std::ptrdiff_t>(kFastInMargin) && out <= out_fast_end) {
        buf |= load_le64(in) << count;
        in += (63 - count) >> 3;
        count |= 56;

        std::uint32_t entry = lookup(litlen, kLitLenMainBits, buf);
        if (entry_kind(entry) == EntryKind::Literal) {
            // Up to three literals per refill: 3 x 15 bits fit in the 56 buffered. Anything else goes round
            // the loop again and starts from a full buffer.
            *out++ = static_cast<std::uint8_t>(entry_value(entry));
            buf >>= entry_bits(entry);
            count -= entry_bits(entry);
            entry = lookup(litlen, kLitLenMainBits, buf);
            if (entry_kind(entry) != EntryKind::Literal) continue;
            *out++ = static_cast<std::uint8_t>(entry_value(entry));
            buf >>= entry_bits(entry);
            count -= entry_bits(entry);
            entry = lookup(litlen, kLitLenMainBits, buf);
            if (entry_kind(entry) != EntryKind::Literal) continue;
            *out++ = static_cast<std::uint8_t>(entry_value(entry));
            buf >>= entry_bits(entry);
            count -= entry_bits(entry);
            continue;
        }
        const unsigned code_bits = entry_bits(entry);
        const EntryKind kind = entry_kind(entry);
        if (kind == EntryKind::Length) {
            buf >>= code_bits;
            count -= code_bits;
            const unsigned length_extra = entry_extra(entry);
            const std::size_t length = entry_value(entry) + (buf & low_mask(length_extra));
            buf >>= length_extra;
            count -= length_extra;

            const std::uint32_t dentry = lookup(dist, kDistMainBits, buf);
            if (entry_kind(dentry) == EntryKind::TooLong) return fail(Fault::CodeTooLong);
            if (entry_kind(dentry) == EntryKind::BadSymbol) return fail(Fault::DistanceOutOfRange);
            buf >>= entry_bits(dentry);
            count -= entry_bits(dentry);
            const unsigned dist_extra = entry_extra(dentry);
            const std::size_t distance = entry_value(dentry) + (buf & low_mask(dist_extra));
            buf >>= dist_extra;
            count -= dist_extra;

            if (distance > static_cast<std::size_t>(out - out_begin)) return fail(Fault::BackReferenceBeforeStart);
            copy_match_fast(out, distance, length);
            out += length;
            continue;
        }
        if (kind == EntryKind::EndOfBlock) {
            buf >>= code_bits;
            count -= code_bits;
            block_done = true;
            break;
        }
        if (kind == EntryKind::BadSymbol) return fail(Fault::LitLenOutOfRange);
        return fail(Fault::CodeTooLong);
    }

    bits_.next = in;
    bits_.buf = buf;
    bits_.count = count;
    out_len_ = static_cast<std::size_t>(out - out_begin);
    return block_done;
}

// Decodes one literal, match or end-of-block code with every check, in the order a bit-at-a-time reader meets
// them. True at the end of the block.
std::expected<bool, InflateError> Inflater::checked_code(const std::uint32_t* litlen, const std::uint32_t* dist) {
    auto entry = decode_checked(litlen, kLitLenMainBits);
    if (!entry) return std::unexpected(entry.error());
    switch (entry_kind(*entry)) {
        case EntryKind::Literal:
            if (out_len_ == max_out_) return fail(InflateErrorKind::OutputTooLarge);
            make_room(1);
            out_[out_len_++] = static_cast<std::uint8_t>(entry_value(*entry));
            return false;
        case EntryKind::EndOfBlock:
            return true;
        case EntryKind::Length:
            break;
        default:
            return fail(Fault::LitLenOutOfRange);
    }
    auto length_extra = bits_.take(entry_extra(*entry));
    if (!length_extra) return std::unexpected(length_extra.error());
    const std::size_t length = entry_value(*entry) + *length_extra;

    auto dentry = decode_checked(dist, kDistMainBits);
    if (!dentry) return std::unexpected(dentry.error());
    if (entry_kind(*dentry) != EntryKind::Distance) return fail(Fault::DistanceOutOfRange);
    auto dist_extra = bits_.take(entry_extra(*dentry));
    if (!dist_extra) return std::unexpected(dist_extra.error());
    const std::size_t distance = entry_value(*dentry) + *dist_extra;

    if (distance > out_len_) return fail(Fault::BackReferenceBeforeStart);
    if (length > max_out_ - out_len_) return fail(InflateErrorKind::OutputTooLarge);
    make_room(length);
    std::uint8_t* dst = out_.data() + out_len_;
    const std::uint8_t* src = dst - distance;
    for (std::size_t i = 0; i < length; ++i) dst[i] = src[i];
    out_len_ += length;
    return false;
}

// RFC 1950 Adler-32. Sums are reduced modulo 65,521 often enough that b cannot overflow 32 bits (at most
// 5,552 bytes between reductions). Within a group of 16 bytes, b gains 16 times the running a plus the bytes
// weighted 16, 15, ..., 1: two independent sums the compiler can vectorise.
std::uint32_t adler32(Bytes data) {
    constexpr std::uint32_t kModulus = 65521;
    constexpr std::size_t kGroup = 16;
    constexpr std::size_t kChunk = 5552;  // a multiple of kGroup
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    const std::uint8_t* p = data.data();
    std::size_t left = data.size();
    while (left != 0) {
        std::size_t n = std::min(kChunk, left);
        left -= n;
        for (; n >= kGroup; n -= kGroup, p += kGroup) {
            std::uint32_t sum = 0;
            std::uint32_t weighted = 0;
            for (std::size_t i = 0; i < kGroup; ++i) {
                sum += p[i];
                weighted += static_cast<std::uint32_t>(kGroup - i) * p[i];
            }
            b += a * kGroup + weighted;
            a += sum;
        }
        for (; n != 0; --n, ++p) {
            a += *p;
            b += a;
        }
        a %= kModulus;
        b %= kModulus;
    }
    return (b << 16) | a;
}

}  // namespace

std::string debug_string(const InflateError& error) {
    switch (error.kind) {
        case InflateErrorKind::UnexpectedEnd:
            return "UnexpectedEnd";
        case InflateErrorKind::OutputTooLarge:
            return "OutputTooLarge";
        case InflateErrorKind::BadZlibHeader:
            return "BadZlibHeader";
        case InflateErrorKind::Invalid:
            break;
    }
    std::string text = "Invalid(\"";
    for (const char c : error.message) {
        switch (c) {
            case '"': text += "\\\""; break;
            case '\\': text += "\\\\"; break;
            case '\n': text += "\\n"; break;
            case '\r': text += "\\r"; break;
            case '\t': text += "\\t"; break;
            case '\0': text += "\\0"; break;
            default: text += c; break;
        }
    }
    text += "\")";
    return text;
}

InflateResult inflate_raw(Bytes data, std::size_t max_out) {
    Inflater inflater(data, max_out);
    if (auto status = inflater.run(); !status) return std::unexpected(status.error());
    return inflater.take_output();
}

InflateResult zlib_decompress(Bytes data, std::size_t max_out) {
    if (data.size() < 6) return fail(InflateErrorKind::BadZlibHeader);
    const unsigned cmf = data[0];
    const unsigned flg = data[1];
    const bool deflate_method = (cmf & 0x0F) == 8;
    const bool check_ok = ((cmf << 8) | flg) % 31 == 0;
    const bool preset_dictionary = (flg & 0x20) != 0;
    if (!deflate_method || !check_ok || preset_dictionary) return fail(InflateErrorKind::BadZlibHeader);

    // The checksum is always the last four bytes of the input, wherever the DEFLATE data ends.
    auto output = inflate_raw(data.subspan(2, data.size() - 6), max_out);
    if (!output) return output;
    const std::uint32_t stored = *read_u32be(data, data.size() - 4);
    if (adler32(*output) != stored) return fail(Fault::AdlerMismatch);
    return output;
}

}  // namespace tw
