// zlib_compress: a stored stream that is always valid, replaced by a compressed one only when that is shorter and
// checked to inflate back to the input.

#include "deflate/deflate.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "deflate/deflate_internal.h"
#include "inflate/inflate.h"

namespace tw {

namespace deflate_detail {

namespace {

// Fixed texts of the fallback diagnostics.
constexpr std::string_view kDebugVariable = "TW_DEFLATE_DEBUG";
constexpr std::string_view kSizeFallback = "DEFLATE-DEBUG size-fallback";
constexpr std::string_view kInflateError = "DEFLATE-DEBUG inflate-err";
constexpr std::string_view kMismatch = "DEFLATE-DEBUG mismatch";
constexpr std::string_view kNoIndex = "none";

void append_number(std::string& line, std::uint64_t value) {
    char buf[24];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    line.append(buf, ec == std::errc{} ? end : buf);
}

void append_field(std::string& line, std::string_view name, std::uint64_t value) {
    line += ' ';
    line += name;
    line += '=';
    append_number(line, value);
}

// The variable is looked up only here, at the moment of a fallback, so setting it later in a run takes effect.
void emit_debug(const std::string& line) {
    const std::string name(kDebugVariable);
    if (std::getenv(name.c_str()) == nullptr) {
        return;
    }
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

// Index of the first differing byte within the common prefix length, or nothing when only the lengths differ.
std::optional<std::size_t> first_difference(Bytes a, Bytes b) {
    const std::size_t common = std::min(a.size(), b.size());
    const auto [ia, ib] = std::mismatch(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(common), b.begin());
    if (ia == a.begin() + static_cast<std::ptrdiff_t>(common)) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(ia - a.begin());
}

}  // namespace

std::uint32_t adler32(Bytes data) {
    constexpr std::uint32_t kModulus = 65521;
    // 5552 is the most bytes whose sums cannot overflow 32 bits before the next reduction.
    constexpr std::size_t kChunk = 5552;
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    std::size_t i = 0;
    while (i < data.size()) {
        const std::size_t end = std::min(data.size(), i + kChunk);
        for (; i < end; ++i) {
            a += data[i];
            b += a;
        }
        a %= kModulus;
        b %= kModulus;
    }
    return (b << 16) | a;
}

std::size_t stored_stream_size(std::size_t input_size) {
    // A header, five bytes before each piece (an empty input still has one), the data, and the checksum.
    const std::size_t pieces = std::max<std::size_t>(1, (input_size + kMaxStoredPiece - 1) / kMaxStoredPiece);
    return 2 + pieces * 5 + input_size + 4;
}

std::vector<std::uint8_t> build_stored_stream(Bytes data) {
    std::vector<std::uint8_t> out(stored_stream_size(data.size()));
    std::uint8_t* at = out.data();
    *at++ = kZlibHeader[0];
    *at++ = kZlibHeader[1];
    std::size_t offset = 0;
    do {
        const std::size_t piece = std::min(kMaxStoredPiece, data.size() - offset);
        const auto len = static_cast<std::uint16_t>(piece);
        const auto nlen = static_cast<std::uint16_t>(~len);
        *at++ = offset + piece == data.size() ? 1 : 0;  // BFINAL on the last piece, BTYPE 00
        *at++ = static_cast<std::uint8_t>(len);
        *at++ = static_cast<std::uint8_t>(len >> 8);
        *at++ = static_cast<std::uint8_t>(nlen);
        *at++ = static_cast<std::uint8_t>(nlen >> 8);
        if (piece != 0) {
            std::memcpy(at, data.data() + offset, piece);
        }
        at += piece;
        offset += piece;
    } while (offset < data.size());
    const std::uint32_t check = adler32(data);
    for (int shift = 24; shift >= 0; shift -= 8) {
        *at++ = static_cast<std::uint8_t>(check >> shift);
    }
    return out;
}

std::vector<std::uint8_t> choose_stream(Bytes data, std::vector<std::uint8_t> compressed) {
    if (compressed.size() >= stored_stream_size(data.size())) {
        std::string line(kSizeFallback);
        append_field(line, "raw", data.size());
        append_field(line, "out", compressed.size());
        emit_debug(line);
        return build_stored_stream(data);
    }
    const InflateResult back = zlib_decompress(compressed, data.size());
    if (!back) {
        std::string line(kInflateError);
        append_field(line, "raw", data.size());
        append_field(line, "out", compressed.size());
        line += " err=";
        line += debug_string(back.error());
        emit_debug(line);
        return build_stored_stream(data);
    }
    if (back->size() != data.size() || !std::equal(data.begin(), data.end(), back->begin())) {
        std::string line(kMismatch);
        append_field(line, "raw", data.size());
        append_field(line, "out", compressed.size());
        append_field(line, "back", back->size());
        line += " firstdiff=";
        if (const auto diff = first_difference(data, *back)) {
            append_number(line, *diff);
        } else {
            line += kNoIndex;
        }
        emit_debug(line);
        return build_stored_stream(data);
    }
    return compressed;
}

}  // namespace deflate_detail

std::vector<std::uint8_t> zlib_compress(Bytes data) {
    using namespace deflate_detail;
    // Past 2^31 bytes the match tables cannot tell a position from "empty"; stored data stays correct there.
    if (data.empty() || data.size() >= kMaxCompressibleInput) {
        return build_stored_stream(data);
    }
    // The stored stream is the same bytes whichever step falls back to it, so it is built only when one does:
    // the input is not copied for nothing.
    return choose_stream(data, build_compressed_stream(data));
}

}  // namespace tw
