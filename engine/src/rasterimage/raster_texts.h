/*
 * Fixed sentences returned as the error side of prepare_pdf_image's result; prepare_pdf_image and
 * prepare_png copy them into std::string, and those with a placeholder go through fill_numbers, or
 * fill_text for the inflate error, first.
 */
#pragma once
// Every reason this module gives for not embedding a picture, in one place. They begin in lower case because the
// recovery engine places them inside its own sentences. "{}" marks a number, filled in order.

#include <string_view>

namespace tw::raster_texts {

// Given by prepare_pdf_image for any picture under sixteen bytes, before its format is looked at,
// so even a short PNG start gets this and not a PNG reason.
inline constexpr std::string_view kTooShort = "the stored picture was empty or too short to read";
// Given when the picture starts with neither the PNG signature nor the two bytes that select the
// JPEG reader.
inline constexpr std::string_view kOtherFormat =
    "this picture is stored in a format the PDF cannot show directly; it is exported beside the PDF as its own file";

// PNG.
inline constexpr std::string_view kPngTruncated = "this PNG is truncated, so it may be damaged";
// Given when an IHDR holds fewer than 13 bytes; a longer one is read from its first 13.
inline constexpr std::string_view kPngHeaderShort = "this PNG's image header is too short to read";
inline constexpr std::string_view kPngNoHeader = "this PNG has no image header, so it may be damaged";
inline constexpr std::string_view kPngNoData = "this PNG carries no image data, so it may be damaged";
inline constexpr std::string_view kPngZeroSize = "this PNG reports a zero size, so it may be damaged";
inline constexpr std::string_view kPngInterlaced =
    "this PNG is interlaced, which the PDF writer does not embed; it is exported beside the PDF as its own file";
// Filled with the IHDR bit depth, e.g. 3 gives "3-bit samples"; used for grey and RGB only.
inline constexpr std::string_view kPngSampleDepth =
    "this PNG uses {}-bit samples, which the PDF writer does not embed";
inline constexpr std::string_view kPngPalette =
    "this PNG uses a colour palette, which the PDF writer does not embed; it is exported beside the PDF as its own "
    "file";
inline constexpr std::string_view kPngAlphaDepth =
    "this PNG combines transparency with {}-bit samples, which the PDF writer does not embed";
inline constexpr std::string_view kPngColourLayout =
    "this PNG uses colour layout {}, which the PDF writer does not embed";
// Given when the size of the filtered rows overflows 64 bits.
inline constexpr std::string_view kPngImplausible = "this PNG's dimensions are implausible";
// Given when an alpha PNG's filtered rows would exceed 256 MiB, before anything is inflated.
inline constexpr std::string_view kTooLargeToDecode =
    "this picture is larger than the recovery tool will decode in one piece";
// Its placeholder takes the inflate error's debug text, not a number, so it goes through
// fill_text.
inline constexpr std::string_view kPngWouldNotInflate =
    "this PNG's image data would not decompress ({}), so it may be damaged";
inline constexpr std::string_view kPngShortData =
    "this PNG holds less image data than its size says, so it may be damaged";
inline constexpr std::string_view kPngRowFilter =
    "this PNG uses row filter {}, which is not in the format's specification, so it may be damaged";

// JPEG.
inline constexpr std::string_view kJpegNoHeader = "no image header was found inside this JPEG, so it may be damaged";
inline constexpr std::string_view kJpegHeaderTruncated = "this JPEG's image header is truncated";
inline constexpr std::string_view kJpegPrecision =
    "this JPEG uses {}-bit precision, which the PDF writer does not embed";
inline constexpr std::string_view kJpegCmyk =
    "this JPEG is CMYK (print-press colour), which the PDF writer does not embed";
inline constexpr std::string_view kJpegZeroSize = "this JPEG reports a zero size, so it may be damaged";
inline constexpr std::string_view kJpegChannels =
    "this JPEG has {} colour channels, which the PDF writer does not embed";

}  // namespace tw::raster_texts
