/*
 * Runs prepare_pdf_image over pictures assembled by the raster_test helpers and checks each
 * outcome it can give. Refusal cases compare the returned sentence whole; the opaque PNG and JPEG
 * cases check that the image data is borrowed from the input rather than owned; the tolerated
 * cases pin down which damage the PNG chunk walk reads past; the alpha cases inflate and unfilter
 * both re-encoded planes and compare them with a plain split of the source pixels. The
 * table-driven tests wrap each case in SCOPED_TRACE so a failure names its case.
 */
#include "rasterimage/rasterimage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rasterimage/test_images.h"

namespace tw {
namespace {

using namespace raster_test;
using namespace std::literals;

// Copies the characters as bytes; given a string_view built with the sv suffix it keeps embedded
// NUL bytes, which the tEXt chunk and the JPEG trailer below rely on.
ByteVec bytes_of(std::string_view text) { return ByteVec(text.begin(), text.end()); }

// ---------------------------------------------------------------------------------------------------------------
// Every refusal, with the exact sentence the notes page and the report show.

struct RefusalCase {
    const char* name;
    ByteVec picture;
    // Compared whole with the error text, so rewording any sentence in raster_texts.h must be
    // matched here.
    std::string reason;
};

// Two rows of 8 pixel bytes, each with a filter byte: (4 * 2 + 1) * 2 = 18, exactly the size
// prepare_png asks the inflater for on a 2 x 2 RGBA image, so the one-byte-too-many and
// one-byte-short cases land on either side of it.
const ByteVec kRgba2x2 = unfiltered_rows(ByteVec(16, 0x55), 8, 2);  // 18 filtered bytes

// Some cases break more than one rule on purpose, and the expected sentence shows which check runs
// first in prepare_png: interlace is tested before the palette and depth rules, and an IHDR placed
// after IEND is never read, so that file counts as having no header at all.
std::vector<RefusalCase> refusal_cases() {
    // A zlib stream of eight zero bytes in one IDAT: it makes data_size nonzero so later checks
    // are reached, and on the alpha path it inflates to far fewer bytes than any tested size,
    // which is why the just-within-256-MiB case ends in the short-data sentence.
    const ByteVec some_data = idat(deflate_with_zlib(ByteVec(8, 0)));
    // Traces: the 16-byte truncated file passes the length check, but its IHDR claims 13 bytes
    // with none after it, so slice fails; two empty IDATs add nothing to data_size; (4 *
    // 0xFFFFFFFF + 1) * 0xFFFFFFFF passes 2^64 and is refused as implausible; (2 * 65536 + 1) *
    // 4096 = 536875008 passes the 256 MiB cap.
    return {
        {"fifteen_bytes", ByteVec(15, 0x89), "the stored picture was empty or too short to read"},
        {"fifteen_bytes_of_png", concat({kPngSignature, ByteVec(7, 0)}),
         "the stored picture was empty or too short to read"},
        {"other_format", bytes_of("GIF89a and some more bytes"),
         "this picture is stored in a format the PDF cannot show directly; it is exported beside the PDF as its own "
         "file"},
        {"tiff", concat({ByteVec{'I', 'I', '*', 0, 8, 0, 0, 0}, bytes_of(" more tiff bytes")}),
         "this picture is stored in a format the PDF cannot show directly; it is exported beside the PDF as its own "
         "file"},
        {"png_chunk_past_end_16_bytes", concat({kPngSignature, ByteVec{0, 0, 0, 13, 'I', 'H', 'D', 'R'}}),
         "this PNG is truncated, so it may be damaged"},
        {"png_idat_past_end", concat({png({ihdr(1, 1, 8, 0)}), ByteVec{0, 0, 1, 0, 'I', 'D', 'A', 'T', 1, 2, 3}}),
         "this PNG is truncated, so it may be damaged"},
        {"png_huge_chunk_length",
         concat({png({ihdr(1, 1, 8, 0)}), ByteVec{0xFF, 0xFF, 0xFF, 0xFF, 't', 'E', 'X', 't', 1, 2, 3}}),
         "this PNG is truncated, so it may be damaged"},
        {"png_header_12_bytes", png({chunk("IHDR", ByteVec(12, 1)), some_data, iend()}),
         "this PNG's image header is too short to read"},
        {"png_without_header", png({some_data, iend()}), "this PNG has no image header, so it may be damaged"},
        {"png_header_after_iend", png({some_data, iend(), ihdr(1, 1, 8, 0)}),
         "this PNG has no image header, so it may be damaged"},
        {"png_header_and_end_only", png({ihdr(4, 4, 8, 2), iend()}),
         "this PNG carries no image data, so it may be damaged"},
        {"png_empty_idat_only", png({ihdr(4, 4, 8, 2), idat({}), idat({}), iend()}),
         "this PNG carries no image data, so it may be damaged"},
        {"png_data_after_iend_only", png({ihdr(4, 4, 8, 2), iend(), some_data}),
         "this PNG carries no image data, so it may be damaged"},
        {"png_zero_width", png({ihdr(0, 4, 8, 2), some_data}), "this PNG reports a zero size, so it may be damaged"},
        {"png_zero_height", png({ihdr(4, 0, 8, 6), some_data}), "this PNG reports a zero size, so it may be damaged"},
        {"png_interlaced_palette", png({ihdr(4, 4, 8, 3, 1), some_data}),
         "this PNG is interlaced, which the PDF writer does not embed; it is exported beside the PDF as its own file"},
        {"png_interlace_method_2_rgba_16", png({ihdr(4, 4, 16, 6, 2), some_data}),
         "this PNG is interlaced, which the PDF writer does not embed; it is exported beside the PDF as its own file"},
        {"png_grey_3_bits", png({ihdr(4, 4, 3, 0), some_data}),
         "this PNG uses 3-bit samples, which the PDF writer does not embed"},
        {"png_grey_32_bits", png({ihdr(4, 4, 32, 0), some_data}),
         "this PNG uses 32-bit samples, which the PDF writer does not embed"},
        {"png_grey_0_bits", png({ihdr(4, 4, 0, 0), some_data}),
         "this PNG uses 0-bit samples, which the PDF writer does not embed"},
        {"png_rgb_4_bits", png({ihdr(4, 4, 4, 2), some_data}),
         "this PNG uses 4-bit samples, which the PDF writer does not embed"},
        {"png_rgb_1_bit", png({ihdr(4, 4, 1, 2), some_data}),
         "this PNG uses 1-bit samples, which the PDF writer does not embed"},
        {"png_rgb_12_bits", png({ihdr(4, 4, 12, 2), some_data}),
         "this PNG uses 12-bit samples, which the PDF writer does not embed"},
        {"png_palette", png({ihdr(4, 4, 8, 3), some_data}),
         "this PNG uses a colour palette, which the PDF writer does not embed; it is exported beside the PDF as its "
         "own file"},
        {"png_rgba_16_bits", png({ihdr(4, 4, 16, 6), some_data}),
         "this PNG combines transparency with 16-bit samples, which the PDF writer does not embed"},
        {"png_grey_alpha_4_bits", png({ihdr(4, 4, 4, 4), some_data}),
         "this PNG combines transparency with 4-bit samples, which the PDF writer does not embed"},
        {"png_colour_type_1", png({ihdr(4, 4, 8, 1), some_data}),
         "this PNG uses colour layout 1, which the PDF writer does not embed"},
        {"png_colour_type_5", png({ihdr(4, 4, 8, 5), some_data}),
         "this PNG uses colour layout 5, which the PDF writer does not embed"},
        {"png_colour_type_255", png({ihdr(4, 4, 8, 255), some_data}),
         "this PNG uses colour layout 255, which the PDF writer does not embed"},
        {"png_rgba_size_past_64_bits", png({ihdr(0xFFFFFFFF, 0xFFFFFFFF, 8, 6), some_data}),
         "this PNG's dimensions are implausible"},
        // (4 * 1 + 1) * 53687092 = 268435460, just past 256 MiB.
        {"png_rgba_just_past_256_mib", png({ihdr(1, 53687092, 8, 6), some_data}),
         "this picture is larger than the recovery tool will decode in one piece"},
        {"png_grey_alpha_past_256_mib", png({ihdr(65536, 4096, 8, 4), some_data}),
         "this picture is larger than the recovery tool will decode in one piece"},
        // (4 * 1 + 1) * 53687091 = 268435455 lies within the cap, so the data is inflated and found short.
        {"png_rgba_just_within_256_mib", png({ihdr(1, 53687091, 8, 6), some_data}),
         "this PNG holds less image data than its size says, so it may be damaged"},
        {"png_rgba_reserved_block_type", png({ihdr(2, 2, 8, 6), idat({0x07, 0x00}), iend()}),
         "this PNG's image data would not decompress (Invalid(\"reserved block type 3\")), so it may be damaged"},
        {"png_rgba_data_ends_early", png({ihdr(2, 2, 8, 6), idat({0x00}), iend()}),
         "this PNG's image data would not decompress (UnexpectedEnd), so it may be damaged"},
        {"png_rgba_one_byte_too_many",
         png({ihdr(2, 2, 8, 6), idat(deflate_with_zlib(concat({kRgba2x2, {0}}))), iend()}),
         "this PNG's image data would not decompress (OutputTooLarge), so it may be damaged"},
        {"png_rgba_raw_deflate_one_byte_too_many",
         png({ihdr(2, 2, 8, 6), idat(deflate_with_zlib(concat({kRgba2x2, {0}}), -15)), iend()}),
         "this PNG's image data would not decompress (OutputTooLarge), so it may be damaged"},
        {"png_rgba_one_byte_short",
         png({ihdr(2, 2, 8, 6), idat(deflate_with_zlib(ByteVec(kRgba2x2.begin(), kRgba2x2.end() - 1))), iend()}),
         "this PNG holds less image data than its size says, so it may be damaged"},
        {"png_rgba_row_filter_5",
         png({ihdr(2, 2, 8, 6), idat(deflate_with_zlib(concat({ByteVec(9, 0), ByteVec{5}, ByteVec(8, 0)}))), iend()}),
         "this PNG uses row filter 5, which is not in the format's specification, so it may be damaged"},
        {"png_grey_alpha_row_filter_255",
         png({ihdr(1, 1, 8, 4), idat(deflate_with_zlib({255, 1, 2})), iend()}),
         "this PNG uses row filter 255, which is not in the format's specification, so it may be damaged"},
        {"jpeg_scan_before_frame", jpeg({kDqt, kScan, frame_header(8, 4, 4, 3)}),
         "no image header was found inside this JPEG, so it may be damaged"},
        {"jpeg_without_frame", jpeg({kDqt, segment(0xE0, bytes_of("JFIF")), ByteVec(8, 0x11)}),
         "no image header was found inside this JPEG, so it may be damaged"},
        {"jpeg_segment_length_past_end", concat({kSoi, ByteVec{0xFF, 0xE1, 0xFF, 0xF0}, frame_header(8, 4, 4, 3)}),
         "no image header was found inside this JPEG, so it may be damaged"},
        {"jpeg_frame_header_cut", concat({kSoi, kDqt, ByteVec{0xFF, 0xC0, 0x00, 0x11, 0x08, 0x00, 0x04, 0x00, 0x04}}),
         "this JPEG's image header is truncated"},
        {"jpeg_precision_12", jpeg({kDqt, frame_header(12, 4, 4, 3, 0xC1), kScan}),
         "this JPEG uses 12-bit precision, which the PDF writer does not embed"},
        {"jpeg_precision_12_cmyk", jpeg({kDqt, frame_header(12, 4, 4, 4), kScan}),
         "this JPEG uses 12-bit precision, which the PDF writer does not embed"},
        {"jpeg_cmyk", jpeg({kDqt, frame_header(8, 4, 4, 4, 0xC2), kScan}),
         "this JPEG is CMYK (print-press colour), which the PDF writer does not embed"},
        {"jpeg_zero_width", jpeg({kDqt, frame_header(8, 4, 0, 3), kScan}),
         "this JPEG reports a zero size, so it may be damaged"},
        {"jpeg_zero_height", jpeg({kDqt, frame_header(8, 0, 4, 1), kScan}),
         "this JPEG reports a zero size, so it may be damaged"},
        {"jpeg_two_channels", jpeg({kDqt, frame_header(8, 4, 4, 2), kScan}),
         "this JPEG has 2 colour channels, which the PDF writer does not embed"},
        {"jpeg_no_channels_zero_size", jpeg({kDqt, frame_header(8, 0, 0, 0), kScan}),
         "this JPEG has 0 colour channels, which the PDF writer does not embed"},
        // An odd number of fill bytes: stepping over them one at a time still finds the frame header.
        {"jpeg_cmyk_after_three_fill_bytes", jpeg({kDqt, ByteVec{0xFF, 0xFF, 0xFF}, frame_header(8, 4, 4, 4), kScan}),
         "this JPEG is CMYK (print-press colour), which the PDF writer does not embed"},
    };
}

// ASSERT_FALSE leaves the whole test, so a case that is unexpectedly accepted hides the cases
// after it.
TEST(PreparePdfImage, RefusesWithTheReasonThatApplies) {
    for (const RefusalCase& c : refusal_cases()) {
        SCOPED_TRACE(c.name);
        const auto result = prepare_pdf_image(c.picture);
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error(), c.reason);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// PNGs without alpha: the IDAT payloads go to the PDF as they are, borrowed from the file, never copied.

ByteVec pattern(std::size_t size, std::uint8_t seed) {
    // Deterministic bytes that differ with seed, so payloads can be told apart; the cast wraps
    // modulo 256, e.g. seed 5 at i = 9 gives 9 * 37 + 5 + 1 = 339, stored as 83.
    ByteVec out(size);
    for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<std::uint8_t>(i * 37 + seed + (i >> 3));
    return out;
}

struct OpaqueCase {
    const char* name;
    std::uint8_t colour_type;
    std::uint8_t depth;
};

// Each depth prepare_png accepts without alpha: 1, 2, 4, 8 and 16 for grey, only 8 and 16 for RGB,
// since depth_ok requires at least 8 bits when the colour type is not grey.
const OpaqueCase kOpaqueCases[] = {
    {"grey_1", 0, 1}, {"grey_2", 0, 2}, {"grey_4", 0, 4},  {"grey_8", 0, 8},
    {"grey_16", 0, 16}, {"rgb_8", 2, 8}, {"rgb_16", 2, 16},
};

// Each case builds a 5 x 3 file of its colour type and depth and expects each PdfImage field to
// follow the header, with the data borrowed and no soft mask.
TEST(PreparePdfImage, PassesOpaquePngDataThroughUntouched) {
    for (const OpaqueCase& c : kOpaqueCases) {
        SCOPED_TRACE(c.name);
        // The data is not inflated, so any bytes serve; a real zlib stream keeps the file honest all the same.
        const ByteVec payload = deflate_with_zlib(pattern(40, c.depth));
        // The gAMA chunk is of a type walk_chunks ignores and steps over by its length. The 5 x 3
        // size does not match the 40 bytes inside the payload, and nothing compares them on this
        // path.
        const ByteVec file = png({ihdr(5, 3, c.depth, c.colour_type), chunk("gAMA", {0, 1, 0x86, 0xA0}), idat(payload),
                                  iend()});
        const auto image = prepare_pdf_image(file);
        ASSERT_TRUE(image.has_value()) << image.error();
        EXPECT_EQ(image->data.to_vector(), payload);
        // The views point into file, which must outlive image for the checks that follow.
        EXPECT_FALSE(image->data.is_owned());
        EXPECT_TRUE(points_into(image->data, file));
        EXPECT_FALSE(image->alpha.has_value());
        EXPECT_EQ(image->width, 5u);
        EXPECT_EQ(image->height, 3u);
        EXPECT_EQ(image->grey, c.colour_type == 0);
        EXPECT_EQ(image->filter, PdfImageFilter::FlatePng);
        // Stays Flate although there is no soft mask, as the PdfImage field asks when there is
        // none.
        EXPECT_EQ(image->alpha_filter, PdfImageFilter::Flate);
        EXPECT_EQ(image->bits, c.depth);
    }
}

TEST(PreparePdfImage, KeepsEveryIdatPieceInFileOrderAndNothingAfterTheEnd) {
    const ByteVec first = pattern(30, 1), second = pattern(7, 2), third = pattern(19, 3), after = pattern(5, 4);
    const ByteVec file = png({ihdr(6, 2, 8, 2), idat(first), idat({}), chunk("tEXt", bytes_of("Comment\0hi"sv)),
                              idat(second), idat(third), iend(), idat(after)});
    const auto image = prepare_pdf_image(file);
    ASSERT_TRUE(image.has_value()) << image.error();
    const std::vector<Bytes> pieces = image->data.pieces();
    // The empty IDAT is dropped, the tEXt chunk stepped over and the IDAT after IEND never
    // reached, leaving three pieces of 30, 7 and 19 bytes, 56 in all.
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(ByteVec(pieces[0].begin(), pieces[0].end()), first);
    EXPECT_EQ(ByteVec(pieces[1].begin(), pieces[1].end()), second);
    EXPECT_EQ(ByteVec(pieces[2].begin(), pieces[2].end()), third);
    EXPECT_TRUE(points_into(image->data, file));
    EXPECT_EQ(image->data.size(), first.size() + second.size() + third.size());
}

struct ToleratedCase {
    const char* name;
    ByteVec file;
    std::uint32_t width;
    std::uint32_t height;
    std::uint8_t bits;
};

std::vector<ToleratedCase> tolerated_cases() {
    // Not a zlib stream: opaque data is never inflated, so any 12 bytes serve and come back
    // unchanged.
    const ByteVec data = idat(pattern(12, 9));
    // whole ends with a 12-byte IEND; its byte at 8 + 8 + 13 = 29 is the first byte of the IHDR
    // CRC, after the signature, the IHDR length and type, and its 13 data bytes.
    const ByteVec whole = png({ihdr(3, 2, 8, 0), data, iend()});
    // An IHDR 16 bytes long: only the first 13 are read, and the walk steps over all 16 by the
    // stored length.
    ByteVec long_header = ihdr_data(3, 2, 8, 0);
    long_header.insert(long_header.end(), {1, 2, 3});
    // no_iend and seven_stray_bytes end because fewer than 8 bytes are left; last_crc_missing
    // keeps IEND's length and type, exactly 8 bytes, so IEND is still seen; later_header_wins
    // replaces a palette header with a 4 x 5 16-bit grey one; header_after_data works because
    // prepare_png checks the header only after the walk.
    return {
        {"no_iend", png({ihdr(3, 2, 8, 0), data}), 3, 2, 8},
        {"last_crc_missing", ByteVec(whole.begin(), whole.end() - 4), 3, 2, 8},
        {"seven_stray_bytes_at_the_end", concat({png({ihdr(3, 2, 8, 0), data}), ByteVec(7, 0xEE)}), 3, 2, 8},
        {"crc_never_checked", [&] { ByteVec f = whole; f[8 + 8 + 13] ^= 0xFF; return f; }(), 3, 2, 8},
        {"later_header_wins", png({ihdr(3, 2, 8, 3), ihdr(4, 5, 16, 0), data, iend()}), 4, 5, 16},
        {"header_longer_than_13", png({chunk("IHDR", long_header), data, iend()}), 3, 2, 8},
        {"header_after_data", png({data, ihdr(3, 2, 8, 0), iend()}), 3, 2, 8},
    };
}

// Each file is damaged in one way the chunk walk forgives; the header values must still come
// through.
TEST(PreparePdfImage, ToleratesTheDamageItCanReadPast) {
    for (const ToleratedCase& c : tolerated_cases()) {
        SCOPED_TRACE(c.name);
        const auto image = prepare_pdf_image(c.file);
        ASSERT_TRUE(image.has_value()) << image.error();
        EXPECT_EQ(image->width, c.width);
        EXPECT_EQ(image->height, c.height);
        EXPECT_EQ(image->bits, c.bits);
        // Each case holds the same IDAT payload, returned untouched.
        EXPECT_EQ(image->data.to_vector(), pattern(12, 9));
    }
}

// ---------------------------------------------------------------------------------------------------------------
// PNGs with alpha: two planes, each filtered and compressed again.

TEST(PreparePdfImage, SplitsOnePixelIntoColourAndAlphaPlanes) {
    struct Case {
        const char* name;
        std::uint8_t colour_type;
        ByteVec pixel;
        ByteVec colour_rows;
        ByteVec alpha_rows;
        bool grey;
    };
    // Each expected plane is one filtered row: a filter byte, then that plane's bytes for the
    // single pixel, so the RGBA pixel gives colour 0x10, 0x20, 0x30 and alpha 0x40.
    const Case cases[] = {
        {"rgba", 6, {0x10, 0x20, 0x30, 0x40}, {0x00, 0x10, 0x20, 0x30}, {0x00, 0x40}, false},
        {"grey_alpha", 4, {0x7F, 0x80}, {0x00, 0x7F}, {0x00, 0x80}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto image = prepare_pdf_image(simple_png(1, 1, c.colour_type, c.pixel, c.pixel.size()));
        ASSERT_TRUE(image.has_value()) << image.error();
        // Unlike the opaque path, the re-encoded colour plane is owned, and alpha must be present.
        EXPECT_TRUE(image->data.is_owned());
        EXPECT_EQ(inflated(image->data.to_vector()), c.colour_rows);
        ASSERT_TRUE(image->alpha.has_value());
        EXPECT_EQ(inflated(*image->alpha), c.alpha_rows);
        EXPECT_EQ(image->width, 1u);
        EXPECT_EQ(image->height, 1u);
        EXPECT_EQ(image->grey, c.grey);
        EXPECT_EQ(image->filter, PdfImageFilter::FlatePng);
        EXPECT_EQ(image->alpha_filter, PdfImageFilter::FlatePng);
        EXPECT_EQ(image->bits, 8);
    }
}

// The colour and alpha planes of interleaved pixels, as a reader of the PDF would get them back.
struct Planes {
    ByteVec colour;
    ByteVec alpha;
};

// Independent of split_planes: byte i is alpha when i mod (channels + 1) equals channels, e.g.
// bytes 3, 7 and 11 for RGB plus alpha; the rest stay in order as colour.
Planes split(const ByteVec& pixels, std::size_t channels) {
    Planes planes;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        (i % (channels + 1) == channels ? planes.alpha : planes.colour).push_back(pixels[i]);
    }
    return planes;
}

// The colour plane is unfiltered as rows of width * channels bytes and the alpha plane as rows of
// width bytes; a missing alpha is passed on as an empty stream rather than dereferenced.
Planes decoded_planes(const PdfImage& image, std::size_t channels) {
    return {reference_unfilter(inflated(image.data.to_vector()), image.width * channels, image.height, channels),
            reference_unfilter(inflated(image.alpha.value_or(ByteVec{})), image.width, image.height, 1)};
}

// Covers three ways inflate_rows gets its bytes: a zlib stream in one IDAT, raw DEFLATE read by
// the fallback, and a zlib stream cut over three IDATs that joined_data copies into one run, with
// a tIME chunk between the pieces stepped over.
TEST(PreparePdfImage, AcceptsAlphaDataThatInflatesToExactlyItsSize) {
    // 7 x 3 RGBA: (4 * 7 + 1) * 3 = 87 bytes of filtered rows.
    const ByteVec pixels = pattern(7 * 3 * 4, 5);
    const ByteVec rows = unfiltered_rows(pixels, 28, 3);
    ASSERT_EQ(rows.size(), 87u);
    const ByteVec stream = deflate_with_zlib(rows);
    const ByteVec raw = deflate_with_zlib(rows, -15);
    // The last piece takes the remainder when the stream length is not a multiple of 3.
    const std::size_t third = stream.size() / 3;
    struct Case {
        const char* name;
        ByteVec file;
    };
    const Case cases[] = {
        {"zlib_one_idat", png({ihdr(7, 3, 8, 6), idat(stream), iend()})},
        {"raw_deflate", png({ihdr(7, 3, 8, 6), idat(raw), iend()})},
        {"zlib_in_three_idats",
         png({ihdr(7, 3, 8, 6), idat(ByteVec(stream.begin(), stream.begin() + third)), chunk("tIME", ByteVec(7, 1)),
              idat(ByteVec(stream.begin() + third, stream.begin() + 2 * third)),
              idat(ByteVec(stream.begin() + 2 * third, stream.end())), iend()})},
    };
    // The reference planes come from the source pixels, so the test checks the round trip, not
    // which filters were chosen.
    const Planes expected = split(pixels, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto image = prepare_pdf_image(c.file);
        ASSERT_TRUE(image.has_value()) << image.error();
        const Planes planes = decoded_planes(*image, 3);
        EXPECT_EQ(planes.colour, expected.colour);
        EXPECT_EQ(planes.alpha, expected.alpha);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// JPEGs: the whole file, byte for byte, once a usable frame header is found.

struct JpegCase {
    const char* name;
    ByteVec file;
    std::uint32_t width;
    std::uint32_t height;
    bool grey;
};

// frame_header's size arguments come height first, then width, as the expected values show; one
// component gives grey. The cases place other segments, standalone markers, fill bytes and stray
// bytes before the frame header, and accept a file that ends with it.
std::vector<JpegCase> jpeg_cases() {
    // largest_size puts 0xFFFF on both sides, the most the frame header's two-byte size fields
    // hold.
    return {
        {"baseline_rgb", jpeg({kDqt, frame_header(8, 480, 640, 3), kScan}), 640, 480, false},
        {"progressive_grey", jpeg({kDqt, frame_header(8, 3, 7, 1, 0xC2), kScan}), 7, 3, true},
        {"largest_size", jpeg({frame_header(8, 0xFFFF, 0xFFFF, 3, 0xC1), kScan}), 0xFFFF, 0xFFFF, false},
        {"dht_jpg_dac_stepped_over",
         jpeg({segment(0xC4, ByteVec(29, 0)), segment(0xC8, {8, 0, 1, 0, 1, 4}), segment(0xCC, {8, 0, 2, 0, 2, 1}),
               frame_header(8, 2, 5, 3), kScan}),
         5, 2, false},
        {"lossless_sof3", jpeg({frame_header(8, 9, 11, 1, 0xC3), kScan}), 11, 9, true},
        {"arithmetic_sof15", jpeg({frame_header(8, 9, 11, 3, 0xCF), kScan}), 11, 9, false},
        {"standalone_markers_first",
         jpeg({ByteVec{0xFF, 0x01, 0xFF, 0xD0, 0xFF, 0xD7, 0xFF, 0xD8}, frame_header(8, 4, 6, 3), kScan}), 6, 4, false},
        {"one_fill_byte", jpeg({kDqt, ByteVec{0xFF}, frame_header(8, 4, 6, 3), kScan}), 6, 4, false},
        {"two_fill_bytes", jpeg({kDqt, ByteVec{0xFF, 0xFF}, frame_header(8, 4, 6, 1), kScan}), 6, 4, true},
        {"five_fill_bytes", jpeg({ByteVec(5, 0xFF), frame_header(8, 4, 6, 3), kScan}), 6, 4, false},
        {"stray_bytes_between_segments", jpeg({kDqt, ByteVec{0x00, 0x12, 0x34}, frame_header(8, 1, 1, 3), kScan}), 1, 1,
         false},
        {"trailing_bytes_after_end",
         concat({jpeg({kDqt, frame_header(8, 2, 2, 3), kScan}), bytes_of("trailer\0\xFF"sv)}), 2, 2, false},
        {"frame_header_ends_the_file",
         concat({kSoi, kDqt, ByteVec{0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x00, 0x02, 0x00, 0x03, 0x01}}), 3, 2, true},
    };
}

TEST(PreparePdfImage, PassesJpegThroughWhole) {
    for (const JpegCase& c : jpeg_cases()) {
        SCOPED_TRACE(c.name);
        const auto image = prepare_pdf_image(c.file);
        ASSERT_TRUE(image.has_value()) << image.error();
        const std::vector<Bytes> pieces = image->data.pieces();
        ASSERT_EQ(pieces.size(), 1u);
        // Same address and length as the input: the JPEG is borrowed whole, never copied.
        EXPECT_EQ(pieces[0].data(), c.file.data());
        EXPECT_EQ(pieces[0].size(), c.file.size());
        EXPECT_FALSE(image->data.is_owned());
        EXPECT_FALSE(image->alpha.has_value());
        EXPECT_EQ(image->width, c.width);
        EXPECT_EQ(image->height, c.height);
        EXPECT_EQ(image->grey, c.grey);
        EXPECT_EQ(image->filter, PdfImageFilter::Dct);
        EXPECT_EQ(image->alpha_filter, PdfImageFilter::Flate);
        // Expected as 8 for each JPEG case, including those with lossless and arithmetic frame
        // markers.
        EXPECT_EQ(image->bits, 8);
    }
}

}  // namespace
}  // namespace tw
