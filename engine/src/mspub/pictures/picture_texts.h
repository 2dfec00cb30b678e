#pragma once
// Every fixed text this module puts in a failure or a warning, in one place. "{}" marks a substitution,
// filled in order by fill_text.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "common/text_format.h"

namespace tw::picture_texts {

// Failure labels.
inline constexpr std::string_view kImageLabel = "{} image (record {})";
inline constexpr std::string_view kBitmapLabel = "DIB bitmap (record {})";
inline constexpr std::string_view kMetafileLabel = "{} metafile (record {})";

// Failure reasons.
inline constexpr std::string_view kImageEmpty = "record header present but the image payload was empty or truncated";
inline constexpr std::string_view kBitmapMalformed = "embedded DIB header was too short or malformed to rebuild";
inline constexpr std::string_view kMetafileHeaderShort = "record too short to hold the metafile header";
inline constexpr std::string_view kMetafileEmpty = "metafile payload was empty or truncated";
inline constexpr std::string_view kInflateFailed = "deflate decompression failed ({})";
inline constexpr std::string_view kUnknownCompression =
    "unknown metafile compression flag 0x{} (expected 0x00 deflate or 0xFE none)";
inline constexpr std::string_view kBudgetUsedUp =
    "not decompressed: the document's metafiles had used up the {} allowed for decompressing them all";

// Warnings, in the order they are added after the walk.
inline constexpr std::string_view kMetafilesExported =
    "{} embedded WMF/EMF/PICT metafile(s) decompressed and exported as real files.";
inline constexpr std::string_view kFailuresSummary =
    "{} embedded image record(s) could not be exported; each is listed with its reason so nothing is lost silently.";
inline constexpr std::string_view kNotExported = "Not exported: {} \xE2\x80\x94 {}.";
inline constexpr std::string_view kFailuresNotListed =
    "{} more image record(s) could not be exported and are not listed one by one.";
inline constexpr std::string_view kPictureCapReached =
    "Only the first {} pictures were exported; {} further picture record(s) in the stream were not read.";

// Replaces each "{}" of pattern, in order, by the next argument; extra placeholders stay as they are.
using tw::fill_text;
// A number in decimal, independent of the locale.
using tw::decimal;
// A byte as two upper-case hexadecimal digits.
std::string hex_byte(std::uint8_t value);
// A byte count as "N GiB", "N MiB", "N KiB" when it is a whole number of those, else "N bytes".
std::string byte_size(std::uint64_t value);

}  // namespace tw::picture_texts
