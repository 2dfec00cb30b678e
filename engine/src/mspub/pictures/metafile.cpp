#include "mspub/pictures/metafile.h"

#include <algorithm>

#include "inflate/inflate.h"
#include "mspub/pictures/picture_texts.h"

namespace tw {
namespace {

namespace texts = picture_texts;

constexpr std::uint64_t kMetafileHeaderSize = 34;
constexpr std::uint8_t kCompressionDeflate = 0x00;
constexpr std::uint8_t kCompressionNone = 0xFE;

// DEFLATE cannot produce more than 258 bytes from 2 bits (a 1-bit length code for 258 and a 1-bit distance
// code), so no stream inflates to more than 1032 times its length.
constexpr std::uint64_t kMaxInflateRatio = 1032;

struct MetafileHeader {
    std::uint32_t uncompressed_size = 0;
    std::uint32_t compressed_size = 0;
    std::uint8_t compression = 0;
};

MetafileHeader read_metafile_header(Bytes header) {
    return MetafileHeader{
        .uncompressed_size = read_u32le(header, 0).value_or(0),
        .compressed_size = read_u32le(header, 28).value_or(0),
        .compression = read_u8(header, 32).value_or(0),
    };
}

// True when raw inflate must stop at its first block header with nothing produced: the block is stored and
// its length check fails, or its type is the reserved one. A zlib stream met by the raw attempt is nearly always
// this case (CM 8 reads as a non-final stored block), so those attempts are not charged for work they never did.
bool raw_fails_at_first_block(Bytes data) {
    const std::optional<std::uint8_t> first = read_u8(data, 0);
    if (!first) return true;
    const unsigned block_type = (*first >> 1) & 3u;
    if (block_type == 3) return true;
    if (block_type != 0) return false;
    const std::optional<std::uint16_t> len = read_u16le(data, 1);
    const std::optional<std::uint16_t> nlen = read_u16le(data, 3);
    return len && nlen && (*len ^ *nlen) != 0xFFFF;
}

std::uint64_t failed_attempt_cost(const InflateError& error, Bytes input, std::uint64_t cap, bool is_raw) {
    if (error.kind == InflateErrorKind::OutputTooLarge) return cap;
    // The zlib header is checked before anything is decoded.
    if (error.kind == InflateErrorKind::BadZlibHeader) return 0;
    if (is_raw && raw_fails_at_first_block(input)) return 0;
    const std::uint64_t bound = input.size() > cap / kMaxInflateRatio ? cap : input.size() * kMaxInflateRatio;
    return std::min(bound, cap);
}

struct Attempt {
    InflateResult result;
    bool limited_by_budget = false;
};

Attempt inflate_charged(Bytes input, std::uint64_t cap, InflateBudget& budget, bool is_raw) {
    const std::uint64_t attempt_cap = std::min(cap, budget.remaining());
    const std::size_t max_out = static_cast<std::size_t>(attempt_cap);
    Attempt attempt{is_raw ? inflate_raw(input, max_out) : zlib_decompress(input, max_out), attempt_cap < cap};
    budget.charge(attempt.result ? attempt.result->size()
                                 : failed_attempt_cost(attempt.result.error(), input, attempt_cap, is_raw));
    return attempt;
}

std::string budget_reason(const InflateBudget& budget) {
    return texts::fill_text(texts::kBudgetUsedUp, {texts::byte_size(budget.total())});
}

std::expected<std::vector<std::uint8_t>, std::string> inflate_metafile(Bytes compressed, std::uint64_t cap,
                                                                       InflateBudget& budget) {
    if (budget.remaining() == 0) return std::unexpected(budget_reason(budget));
    Attempt raw = inflate_charged(compressed, cap, budget, true);
    if (raw.result) return std::move(*raw.result);
    if (budget.remaining() == 0) return std::unexpected(budget_reason(budget));
    Attempt zlib = inflate_charged(compressed, cap, budget, false);
    if (zlib.result) return std::move(*zlib.result);
    if (zlib.limited_by_budget && zlib.result.error().kind == InflateErrorKind::OutputTooLarge) {
        return std::unexpected(budget_reason(budget));
    }
    return std::unexpected(texts::fill_text(texts::kInflateFailed, {debug_string(zlib.result.error())}));
}

}  // namespace

std::expected<std::vector<std::uint8_t>, std::string> decode_metafile(Bytes record_data, std::uint64_t header_size,
                                                                      std::uint64_t metafile_cap,
                                                                      InflateBudget& budget) {
    if (record_data.size() < header_size || header_size < kMetafileHeaderSize) {
        return std::unexpected(std::string(texts::kMetafileHeaderShort));
    }
    const MetafileHeader header =
        read_metafile_header(record_data.subspan(static_cast<std::size_t>(header_size - kMetafileHeaderSize)));
    const Bytes available = record_data.subspan(static_cast<std::size_t>(header_size));
    const std::uint64_t length = header.compressed_size >= 1 && header.compressed_size <= available.size()
                                     ? header.compressed_size
                                     : available.size();
    if (length == 0) return std::unexpected(std::string(texts::kMetafileEmpty));
    const Bytes payload = available.first(static_cast<std::size_t>(length));

    switch (header.compression) {
        case kCompressionDeflate: {
            const std::uint64_t cap = header.uncompressed_size >= 1 && header.uncompressed_size <= metafile_cap
                                          ? header.uncompressed_size
                                          : metafile_cap;
            auto inflated = inflate_metafile(payload, cap, budget);
            // A stream that decodes to nothing leaves no picture to export.
            if (inflated && inflated->empty()) return std::unexpected(std::string(texts::kMetafileEmpty));
            return inflated;
        }
        case kCompressionNone:
            return std::vector<std::uint8_t>(payload.begin(), payload.end());
        default:
            return std::unexpected(
                texts::fill_text(texts::kUnknownCompression, {texts::hex_byte(header.compression)}));
    }
}

}  // namespace tw
