#pragma once
// Text conversions. Publisher text and compound-file names are UTF-16LE; the program works in UTF-8.
// Unpaired surrogates become U+FFFD, never an error.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/byte_reader.h"

namespace tw {

inline constexpr char32_t kReplacementChar = 0xFFFD;

// Appends the UTF-8 form of a scalar value; surrogates and values above U+10FFFF append U+FFFD.
void append_utf8(std::string& out, char32_t cp);

// UTF-16 code units to UTF-8.
std::string utf16_to_utf8(std::span<const std::uint16_t> units);
// UTF-16LE bytes to UTF-8; an odd trailing byte becomes U+FFFD.
std::string utf16le_to_utf8(Bytes bytes);

// The scalar value that starts at byte i (below text.size()), moving i past it; an ill-formed sequence is one
// U+FFFD, as in utf8_to_utf32.
char32_t decode_utf8_at(std::string_view text, std::size_t& i);
// Decodes UTF-8 into scalar values; each ill-formed sequence becomes one U+FFFD (maximal subpart rule).
std::u32string utf8_to_utf32(std::string_view text);
// UTF-8 to UTF-16 code units (ill-formed input as in utf8_to_utf32).
std::u16string utf8_to_utf16(std::string_view text);

// True when text is well-formed UTF-8 (no overlong forms, surrogates or values above U+10FFFF).
bool is_valid_utf8(std::string_view text);

// Number of UTF-16 code units the UTF-8 text takes.
std::size_t utf16_length(std::string_view text);

}  // namespace tw
