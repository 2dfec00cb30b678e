#pragma once
// DEFLATE (RFC 1951) and zlib (RFC 1950) decoding under an output cap.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "common/byte_reader.h"

namespace tw {

enum class InflateErrorKind { UnexpectedEnd, Invalid, OutputTooLarge, BadZlibHeader };

struct InflateError {
    InflateErrorKind kind;
    std::string_view message;  // the fixed message of an Invalid error; empty otherwise

    bool operator==(const InflateError&) const = default;
};

// The debug form used in diagnostics: UnexpectedEnd, Invalid("..."), OutputTooLarge, BadZlibHeader.
std::string debug_string(const InflateError& error);

using InflateResult = std::expected<std::vector<std::uint8_t>, InflateError>;

// Raw DEFLATE data to at most max_out bytes.
InflateResult inflate_raw(Bytes data, std::size_t max_out);
// A zlib stream to at most max_out bytes.
InflateResult zlib_decompress(Bytes data, std::size_t max_out);

}  // namespace tw
