/*
 * Unit tests of extract_pictures on streams built by DelayStreamWriter. They cover image records
 * by type and instance, empty images, every metafile decoding path and failure reason, the walk's
 * numbering and stopping rules, and the three caps. Expected warnings are spelled out here rather
 * than taken from picture_texts, so any change to a message pattern makes a test fail. Each case
 * runs through extract from the test helpers, which returns both the extraction and the warnings.
 */
#include "mspub/pictures/pictures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mspub/pictures/test_helpers.h"
#include "testsupport/delay_writer/delay_writer.h"

namespace tw {
namespace {

using namespace pictures_test;
namespace ts = testsupport;

// The same separator bytes that kNotExported puts between label and reason.
const std::string kDash = "\xE2\x80\x94";

// Each helper rebuilds one warning by hand, matching its pattern in picture_texts.
std::string not_exported(const std::string& label, const std::string& reason) {
    return "Not exported: " + label + " " + kDash + " " + reason + ".";
}

std::string failures_summary(int count) {
    return std::to_string(count) +
           " embedded image record(s) could not be exported; each is listed with its reason so nothing is lost "
           "silently.";
}

std::string metafiles_summary(int count) {
    return std::to_string(count) + " embedded WMF/EMF/PICT metafile(s) decompressed and exported as real files.";
}

// ---------------------------------------------------------------------------------------------------------------
// Image records (PNG, JPEG, TIFF, and GIF in PNG records): the payload after the identifiers, unchanged.

struct ImageCase {
    const char* name;
    std::uint16_t type;
    std::uint16_t instance;
    // 17 for a single identifier (16 + tag byte), 33 otherwise.
    std::uint64_t skipped;  // bytes ahead of the payload, as the format gives them
    std::string payload;
    PictureKind kind;
};

// Instances that match no single-identifier value (0x000, 0x46B, 0x6E3, 0x6E5) skip two
// identifiers. The CMYK JPEG type behaves like the JPEG type. The GIF cases check that only a full
// GIF signature in a PNG record changes the kind.
const ImageCase kImageCases[] = {
    {"png_one_id", ts::kBlipPng, 0x6E0, 17, "\x89PNG\r\n\x1A\n-data", PictureKind::Png},
    {"png_two_ids", ts::kBlipPng, 0x6E1, 33, "\x89PNG\r\n\x1A\n-data", PictureKind::Png},
    {"png_unknown_instance", ts::kBlipPng, 0x000, 33, "payload", PictureKind::Png},
    {"jpeg_46a", ts::kBlipJpeg, 0x46A, 17, "\xFF\xD8jpeg\xFF\xD9", PictureKind::Jpeg},
    {"jpeg_46b", ts::kBlipJpeg, 0x46B, 33, "\xFF\xD8jpeg\xFF\xD9", PictureKind::Jpeg},
    {"jpeg_6e2", ts::kBlipJpeg, 0x6E2, 17, "\xFF\xD8jpeg\xFF\xD9", PictureKind::Jpeg},
    {"jpeg_6e3", ts::kBlipJpeg, 0x6E3, 33, "\xFF\xD8jpeg\xFF\xD9", PictureKind::Jpeg},
    {"cmyk_jpeg_6e2", ts::kBlipJpegCmyk, 0x6E2, 17, "\xFF\xD8jpeg\xFF\xD9", PictureKind::Jpeg},
    {"cmyk_jpeg_6e3", ts::kBlipJpegCmyk, 0x6E3, 33, "\xFF\xD8jpeg\xFF\xD9", PictureKind::Jpeg},
    {"cmyk_jpeg_46a", ts::kBlipJpegCmyk, 0x46A, 17, "\xFF\xD8jpeg\xFF\xD9", PictureKind::Jpeg},
    {"tiff_one_id", ts::kBlipTiff, 0x6E4, 17, "II*\0tiff", PictureKind::Tiff},
    {"tiff_two_ids", ts::kBlipTiff, 0x6E5, 33, "MM\0*tiff", PictureKind::Tiff},
    {"gif87a_in_png_record", ts::kBlipPng, 0x6E0, 17, "GIF87a\x01\x00\x01\x00", PictureKind::Gif},
    {"gif89a_in_png_record_two_ids", ts::kBlipPng, 0x6E1, 33, "GIF89a\x01\x00\x01\x00", PictureKind::Gif},
    {"gif_lookalike_stays_png", ts::kBlipPng, 0x6E0, 17, "GIF88a\x01\x00", PictureKind::Png},
    {"gif_prefix_cut_stays_png", ts::kBlipPng, 0x6E0, 17, "GIF89", PictureKind::Png},
    {"gif_in_jpeg_record_stays_jpeg", ts::kBlipJpeg, 0x46A, 17, "GIF89a\x01\x00", PictureKind::Jpeg},
    {"one_byte_payload", ts::kBlipPng, 0x6E0, 17, "x", PictureKind::Png},
};

class ImageRecords : public ::testing::TestWithParam<ImageCase> {};

TEST_P(ImageRecords, PayloadIsThePictureUnchanged) {
    const ImageCase& c = GetParam();
    // Checks the writer's header size against the case first, so a change in the writer cannot
    // make a wrong skip pass unnoticed.
    ASSERT_EQ(ts::picture_header_size(c.type, c.instance), c.skipped);
    ts::DelayStreamWriter writer;
    writer.image(c.type, c.instance, bytes_of(c.payload));
    // The record holds only header, identifiers and payload, so every byte extracted must be
    // payload.
    ASSERT_EQ(writer.data().size(), 8 + c.skipped + c.payload.size());

    const Outcome out = extract(writer.data());
    ASSERT_EQ(out.extraction.pictures.size(), 1u);
    EXPECT_EQ(out.extraction.pictures[0], (EmbeddedPicture{bytes_of(c.payload), 1, c.kind}));
    EXPECT_TRUE(out.extraction.failures.empty());
    // A successful image adds no warning: only metafiles, failures and the cap do.
    EXPECT_TRUE(out.warnings.empty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, ImageRecords, ::testing::ValuesIn(kImageCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ImageRecords, GifKeepsTheGifLabelAndExtension) {
    EXPECT_EQ(picture_kind_label(PictureKind::Gif), "GIF image");
    EXPECT_EQ(picture_kind_extension(PictureKind::Gif), "gif");
}

struct EmptyImageCase {
    const char* name;
    std::uint16_t type;
    std::uint16_t instance;
    // 20 bytes is still below the 33-byte header of a two-identifier PNG, and 0 bytes leaves no
    // header at all; each case clamps to an empty payload.
    std::uint32_t data_bytes;  // record data, all of it header
    const char* label;
};

const EmptyImageCase kEmptyImageCases[] = {
    {"png_one_id", ts::kBlipPng, 0x6E0, 17, "PNG image (record 1)"},
    {"png_two_ids_short", ts::kBlipPng, 0x6E1, 20, "PNG image (record 1)"},
    {"jpeg", ts::kBlipJpeg, 0x46A, 17, "JPEG image (record 1)"},
    {"cmyk_jpeg", ts::kBlipJpegCmyk, 0x6E3, 33, "JPEG image (record 1)"},
    {"tiff", ts::kBlipTiff, 0x6E4, 0, "TIFF image (record 1)"},
};

class EmptyImageRecords : public ::testing::TestWithParam<EmptyImageCase> {};

TEST_P(EmptyImageRecords, FailWithTheKindsLabel) {
    const EmptyImageCase& c = GetParam();
    ts::DelayStreamWriter writer;
    writer.record(c.type, c.instance, pattern_bytes(c.data_bytes));
    const Outcome out = extract(writer.data());
    const std::string reason = "record header present but the image payload was empty or truncated";
    EXPECT_TRUE(out.extraction.pictures.empty());
    ASSERT_EQ(out.extraction.failures.size(), 1u);
    EXPECT_EQ(out.extraction.failures[0], (PictureFailure{c.label, reason, 1}));
    EXPECT_EQ(out.extraction.failed_records, 1u);
    // One failure gives the summary line followed by a single "Not exported" line.
    EXPECT_EQ(out.warnings, (std::vector<std::string>{failures_summary(1), not_exported(c.label, reason)}));
}

INSTANTIATE_TEST_SUITE_P(Kinds, EmptyImageRecords, ::testing::ValuesIn(kEmptyImageCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ImageRecords, RecordRunningPastTheStreamIsCutThere) {
    ts::DelayStreamWriter writer;
    // The length field claims 1000 bytes more than written, so the data is clamped at the stream's
    // end and the payload is the 6 bytes present.
    writer.image(ts::kBlipPng, 0x6E0, bytes_of("abcdef"), 17 + 1000);
    const Outcome out = extract(writer.data());
    ASSERT_EQ(out.extraction.pictures.size(), 1u);
    EXPECT_EQ(out.extraction.pictures[0].data, bytes_of("abcdef"));
}

// ---------------------------------------------------------------------------------------------------------------
// Metafile records (EMF, WMF, PICT).

struct MetafileTypeCase {
    const char* name;
    std::uint16_t type;
    std::uint16_t instance;
    PictureKind kind;
    const char* label;  // the label of a failure of this record as record 1
};

const MetafileTypeCase kMetafileTypes[] = {
    {"emf_one_id", ts::kBlipEmf, 0x3D4, PictureKind::Emf, "EMF (decompressed metafile) metafile (record 1)"},
    {"emf_two_ids", ts::kBlipEmf, 0x3D5, PictureKind::Emf, "EMF (decompressed metafile) metafile (record 1)"},
    {"wmf_one_id", ts::kBlipWmf, 0x216, PictureKind::Wmf, "WMF (decompressed metafile) metafile (record 1)"},
    {"wmf_two_ids", ts::kBlipWmf, 0x217, PictureKind::Wmf, "WMF (decompressed metafile) metafile (record 1)"},
    {"pict_one_id", ts::kBlipPict, 0x542, PictureKind::Pict, "PICT (decompressed metafile) metafile (record 1)"},
    {"pict_two_ids", ts::kBlipPict, 0x543, PictureKind::Pict, "PICT (decompressed metafile) metafile (record 1)"},
};

class MetafileRecords : public ::testing::TestWithParam<MetafileTypeCase> {
protected:
    static const ByteVec& metafile() {
        // 14 bytes of text plus 200 four-byte groups, 814 bytes in all, repetitive enough to
        // compress well.
        static const ByteVec bytes = [] {
            ByteVec out = bytes_of("metafile body ");
            for (int i = 0; i < 200; ++i) out.insert(out.end(), {'r', 'e', 'c', static_cast<std::uint8_t>(i)});
            return out;
        }();
        return bytes;
    }

    Outcome one(const ts::MetafileHeaderFields& fields, const ByteVec& payload) const {
        ts::DelayStreamWriter writer;
        writer.metafile(GetParam().type, GetParam().instance, fields, payload);
        return extract(writer.data());
    }

    void expect_picture(const Outcome& out, const ByteVec& data) const {
        ASSERT_EQ(out.extraction.pictures.size(), 1u);
        EXPECT_EQ(out.extraction.pictures[0], (EmbeddedPicture{data, 1, GetParam().kind}));
        EXPECT_TRUE(out.extraction.failures.empty());
        // A successful metafile adds the metafile summary as its only warning.
        EXPECT_EQ(out.warnings, std::vector<std::string>{metafiles_summary(1)});
    }

    void expect_failure(const Outcome& out, const std::string& reason) const {
        EXPECT_TRUE(out.extraction.pictures.empty());
        ASSERT_EQ(out.extraction.failures.size(), 1u);
        EXPECT_EQ(out.extraction.failures[0], (PictureFailure{GetParam().label, reason, 1}));
        EXPECT_EQ(out.warnings,
                  (std::vector<std::string>{failures_summary(1), not_exported(GetParam().label, reason)}));
    }
};

TEST_P(MetafileRecords, ZlibStreamIsInflated) {
    const ByteVec packed = zlib_of(metafile());
    expect_picture(one({.uncompressed_size = static_cast<std::uint32_t>(metafile().size()),
                        .compressed_size = static_cast<std::uint32_t>(packed.size())},
                       packed),
                   metafile());
}

// Raw DEFLATE without a zlib wrapper is accepted as well as a zlib stream.
TEST_P(MetafileRecords, RawDeflateIsInflated) {
    const ByteVec packed = raw_deflate_of(metafile());
    expect_picture(one({.uncompressed_size = static_cast<std::uint32_t>(metafile().size()),
                        .compressed_size = static_cast<std::uint32_t>(packed.size())},
                       packed),
                   metafile());
}

TEST_P(MetafileRecords, CompressedSizeOutsideThePayloadMeansAllOfIt) {
    const ByteVec packed = zlib_of(metafile());
    // A compressed size of 0, one past the payload, or the maximum all fall back to the whole
    // payload. An uncompressed size of 0 does not stop the inflate either.
    for (std::uint32_t claimed : {0u, static_cast<std::uint32_t>(packed.size() + 1), 0xFFFFFFFFu}) {
        SCOPED_TRACE(claimed);
        expect_picture(one({.uncompressed_size = 0, .compressed_size = claimed}, packed), metafile());
    }
}

TEST_P(MetafileRecords, CompressedSizeLimitsTheInflatedBytes) {
    // Trailing bytes after the stream would break the checksum if they were included.
    ByteVec packed = zlib_of(metafile());
    const auto size = static_cast<std::uint32_t>(packed.size());
    packed.insert(packed.end(), {1, 2, 3, 4, 5});
    expect_picture(one({.uncompressed_size = 0, .compressed_size = size}, packed), metafile());
}

TEST_P(MetafileRecords, StoredMetafileIsCopied) {
    // Stored data is cut to the compressed size (3 gives "abc", whatever the uncompressed size
    // says); 0 takes the whole payload.
    expect_picture(one({.uncompressed_size = 5, .compressed_size = 3, .compression = 0xFE}, bytes_of("abcdef")),
                   bytes_of("abc"));
    expect_picture(one({.uncompressed_size = 0, .compressed_size = 0, .compression = 0xFE}, bytes_of("abcdef")),
                   bytes_of("abcdef"));
}

TEST_P(MetafileRecords, UncompressedSizeIsTheCap) {
    const ByteVec packed = zlib_of(metafile());
    // A declared uncompressed size one byte below the real output makes the inflate fail instead
    // of truncating.
    expect_failure(one({.uncompressed_size = static_cast<std::uint32_t>(metafile().size() - 1)}, packed),
                   "deflate decompression failed (OutputTooLarge)");
}

TEST_P(MetafileRecords, NeitherRawNorZlibGivesTheZlibError) {
    // 07: a final block of the reserved type for raw DEFLATE; five bytes are too few for a zlib stream.
    expect_failure(one({}, ByteVec{0x07, 0x00, 0x00, 0x00, 0x00}), "deflate decompression failed (BadZlibHeader)");
    ByteVec packed = zlib_of(metafile());
    // Flipping the low bit of the last byte corrupts the trailing checksum only.
    packed.back() ^= 0x01;
    expect_failure(one({}, packed), "deflate decompression failed (Invalid(\"zlib Adler-32 checksum mismatch\"))");
}

TEST_P(MetafileRecords, UnknownCompressionFlag) {
    // The flag is printed through hex_byte, so 0x01 keeps its leading zero and 0xAB stays
    // upper-case.
    expect_failure(one({.compression = 0x01}, bytes_of("abc")),
                   "unknown metafile compression flag 0x01 (expected 0x00 deflate or 0xFE none)");
    expect_failure(one({.compression = 0xAB}, bytes_of("abc")),
                   "unknown metafile compression flag 0xAB (expected 0x00 deflate or 0xFE none)");
}

TEST_P(MetafileRecords, EmptyPayload) {
    // An empty payload fails before any inflate, whether stored or compressed with a claimed size.
    expect_failure(one({.compression = 0xFE}, {}), "metafile payload was empty or truncated");
    expect_failure(one({.compressed_size = 10}, {}), "metafile payload was empty or truncated");
}

TEST_P(MetafileRecords, StreamThatInflatesToNothingIsNoPicture) {
    // 03 00: one final fixed block holding only its end code.
    expect_failure(one({}, ByteVec{0x03, 0x00}), "metafile payload was empty or truncated");
}

TEST_P(MetafileRecords, RecordShorterThanItsHeader) {
    const std::uint64_t header = ts::picture_header_size(GetParam().type, GetParam().instance);
    ts::DelayStreamWriter writer;
    // One byte short of the identifiers plus the 34-byte metafile header.
    writer.record(GetParam().type, GetParam().instance, pattern_bytes(header - 1));
    expect_failure(extract(writer.data()), "record too short to hold the metafile header");
}

INSTANTIATE_TEST_SUITE_P(Kinds, MetafileRecords, ::testing::ValuesIn(kMetafileTypes),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------------------------
// The walk: numbering, skipped records, damaged streams, and the warnings in their order.

TEST(PictureWalk, OnlyPictureRecordsTakeANumber) {
    ts::DelayStreamWriter writer;
    writer.image(ts::kBlipPng, 0x6E0, bytes_of("one"));
    // Five non-picture records of 8 + 20 bytes each; none of them takes a number or a start entry.
    for (std::uint16_t type : {0xF007, 0xF020, 0xF024, 0xF028, 0x0000}) writer.record(type, 0, pattern_bytes(20));
    writer.image(ts::kBlipJpeg, 0x46A, bytes_of("two"));
    writer.record(ts::kBlipTiff, 0x6E4, pattern_bytes(17));  // fails, still numbered
    writer.image(ts::kBlipTiff, 0x6E4, bytes_of("four"));
    const Outcome out = extract(writer.data());
    ASSERT_EQ(out.extraction.pictures.size(), 3u);
    EXPECT_EQ(out.extraction.pictures[0].record, 1u);
    EXPECT_EQ(out.extraction.pictures[1].record, 2u);
    EXPECT_EQ(out.extraction.pictures[2].record, 4u);
    ASSERT_EQ(out.extraction.failures.size(), 1u);
    EXPECT_EQ(out.extraction.failures[0].record, 3u);
    // Where each numbered record starts, failed ones too: the picture store names pictures by these offsets. The
    // PNG takes 8 + 17 + 3 bytes, the five other records 28 each, the JPEG 8 + 17 + 3, the short TIFF 8 + 17.
    EXPECT_EQ(out.extraction.record_starts,
              (std::vector<PictureRecordStart>{{0, 1}, {168, 2}, {196, 3}, {221, 4}}));
}

TEST(PictureWalk, ShortAndEmptyStreamsYieldNothing) {
    // Fewer than 8 bytes hold no complete header, so nothing is read and no warning is written.
    for (std::size_t size : {0u, 1u, 7u}) {
        const Outcome out = extract(pattern_bytes(size));
        EXPECT_TRUE(out.extraction.pictures.empty());
        EXPECT_TRUE(out.extraction.failures.empty());
        EXPECT_TRUE(out.warnings.empty());
    }
}

TEST(PictureWalk, StopsAtAHeaderThatDoesNotFit) {
    ts::DelayStreamWriter writer;
    writer.image(ts::kBlipPng, 0x6E0, bytes_of("one"));
    // The seven bytes cannot form a header, so the walk ends after the first picture without a
    // failure.
    writer.raw(ByteVec{0x00, 0x6E, 0x1E, 0xF0, 0x10, 0x00, 0x00});  // seven bytes of a PNG header
    const Outcome out = extract(writer.data());
    EXPECT_EQ(out.extraction.pictures.size(), 1u);
    EXPECT_TRUE(out.extraction.failures.empty());
}

TEST(PictureWalk, HugeLengthEndsTheWalkAfterCuttingTheRecord) {
    ts::DelayStreamWriter writer;
    writer.image(ts::kBlipPng, 0x6E0, bytes_of("one"), 0xFFFFFFFF);
    writer.image(ts::kBlipPng, 0x6E0, bytes_of("two"));  // inside the first record's data
    const Outcome out = extract(writer.data());
    ASSERT_EQ(out.extraction.pictures.size(), 1u);
    // The cut data of the first record holds "one" plus the whole second record (8 + 17 + 3). The
    // next offset is past the stream, so the second record is never visited.
    EXPECT_EQ(out.extraction.pictures[0].data.size(), 3u + 8u + 17u + 3u);
}

TEST(PictureWalk, WarningsComeInTheirOrderAfterExistingOnes) {
    ts::DelayStreamWriter writer;
    // Record 1: 3 bytes, under the 17-byte header, fails as empty. Record 2 stored WMF succeeds.
    // Record 3: 30 − 17 = 13 bytes of DIB, too short, fails. Record 4 has an unknown flag and
    // fails. Record 5 stored PICT succeeds.
    writer.record(ts::kBlipPng, 0x6E0, pattern_bytes(3));
    writer.metafile(ts::kBlipWmf, 0x216, {.compression = 0xFE}, bytes_of("wmf"));
    writer.record(ts::kBlipDib, 0x7A8, pattern_bytes(30));
    writer.metafile(ts::kBlipEmf, 0x3D4, {.compression = 0x02}, bytes_of("emf"));
    writer.metafile(ts::kBlipPict, 0x542, {.compression = 0xFE}, bytes_of("pict"));

    std::vector<std::string> warnings{"earlier warning"};
    const PictureExtraction result = extract_pictures(writer.data(), warnings);
    EXPECT_EQ(result.pictures.size(), 2u);
    // The earlier warning stays first. The two successes give the metafile count and the three
    // failures the summary, followed by their lines in record order.
    EXPECT_EQ(warnings,
              (std::vector<std::string>{
                  "earlier warning",
                  metafiles_summary(2),
                  failures_summary(3),
                  not_exported("PNG image (record 1)",
                               "record header present but the image payload was empty or truncated"),
                  not_exported("DIB bitmap (record 3)", "embedded DIB header was too short or malformed to rebuild"),
                  not_exported("EMF (decompressed metafile) metafile (record 4)",
                               "unknown metafile compression flag 0x02 (expected 0x00 deflate or 0xFE none)"),
              }));
}

// ---------------------------------------------------------------------------------------------------------------
// Caps: pictures per document, failures listed, decompression per document.

TEST(PictureCaps, AtMost4096PicturesAndTheRestAreCounted) {
    ts::DelayStreamWriter writer;
    // This failure takes number 1, so the 4096 pictures are records 2 to 4097. The walk stops at
    // the next picture record, which the counting walk includes with the two after it; the
    // trailing 0xF007 record is not counted.
    writer.record(ts::kBlipPng, 0x6E0, pattern_bytes(17));  // a failure does not count towards the cap
    for (int i = 0; i < 4096 + 3; ++i) writer.image(ts::kBlipPng, 0x6E0, ByteVec{static_cast<std::uint8_t>(i)});
    writer.record(0xF007, 0, pattern_bytes(4));
    const Outcome out = extract(writer.data());
    ASSERT_EQ(out.extraction.pictures.size(), 4096u);
    EXPECT_EQ(out.extraction.pictures.back().record, 4097u);
    EXPECT_EQ(out.extraction.failures.size(), 1u);
    ASSERT_FALSE(out.warnings.empty());
    EXPECT_EQ(out.warnings.back(),
              "Only the first 4096 pictures were exported; 3 further picture record(s) in the stream were not read.");
}

TEST(PictureCaps, ExactlyTheCapGivesNoCapWarning) {
    ts::DelayStreamWriter writer;
    for (int i = 0; i < 4096; ++i) writer.image(ts::kBlipPng, 0x6E0, ByteVec{1});
    // The walk reaches the cap at this non-picture record, so the counting walk finds nothing and
    // no cap warning is added.
    writer.record(0xF007, 0, pattern_bytes(4));
    const Outcome out = extract(writer.data());
    EXPECT_EQ(out.extraction.pictures.size(), 4096u);
    EXPECT_TRUE(out.warnings.empty());
}

// A stream of nothing but tiny failing records: every record is numbered and counted, at most 4,096 are listed
// (as failures and as "Not exported" lines), and one line says how many more there were.
TEST(PictureCaps, FailuresAreListedUpTo4096AndCountedBeyond) {
    // 5000 records with no data at all, each failing as an empty image.
    constexpr int kFailing = 4096 + 904;
    ts::DelayStreamWriter writer;
    for (int i = 0; i < kFailing; ++i) writer.record(ts::kBlipPng, 0x6E0, {});
    writer.image(ts::kBlipJpeg, 0x46A, bytes_of("jpeg"));
    const Outcome out = extract(writer.data());

    ASSERT_EQ(out.extraction.pictures.size(), 1u);
    EXPECT_EQ(out.extraction.pictures[0].record, static_cast<std::uint64_t>(kFailing + 1));
    EXPECT_EQ(out.extraction.failed_records, static_cast<std::uint64_t>(kFailing));
    ASSERT_EQ(out.extraction.failures.size(), 4096u);
    EXPECT_EQ(out.extraction.failures.front().record, 1u);
    EXPECT_EQ(out.extraction.failures.back().record, 4096u);

    // The summary, 4096 "Not exported" lines, then one count line. Index 4096 is therefore the
    // last listed failure.
    ASSERT_EQ(out.warnings.size(), 1u + 4096u + 1u);
    EXPECT_EQ(out.warnings.front(), failures_summary(kFailing));
    EXPECT_EQ(out.warnings[4096],
              not_exported("PNG image (record 4096)",
                           "record header present but the image payload was empty or truncated"));
    EXPECT_EQ(out.warnings.back(), "904 more image record(s) could not be exported and are not listed one by one.");
}

TEST(PictureCaps, ListingCapIsExactAt4096) {
    ts::DelayStreamWriter writer;
    // With exactly 4096 failures all are listed, so there is no "more" line.
    for (int i = 0; i < 4096; ++i) writer.record(ts::kBlipTiff, 0x6E4, {});
    const Outcome out = extract(writer.data());
    EXPECT_EQ(out.extraction.failures.size(), 4096u);
    EXPECT_EQ(out.warnings.size(), 1u + 4096u);
}

// Many highly compressed metafiles: once the document's decompression budget is spent, later metafiles are
// not inflated at all and fail with a plain reason; stored metafiles and images still come through.
TEST(PictureCaps, InflateBudgetStopsFurtherMetafiles) {
    const ByteVec zeros(16 * 1024, 0);
    const ByteVec packed = zlib_of(zeros);
    ASSERT_LT(packed.size(), 200u);
    // Each successful inflate of 16384 bytes is charged to the 65536-byte budget, so four use it
    // up. From record 5 on, every compressed metafile fails, giving 36 failures for records 5 to
    // 40. The stored WMF (41) and the PNG (42) need no inflate. byte_size writes 65536 as "64
    // KiB".
    const PictureLimits limits{.metafile_cap = 16 * 1024, .inflate_budget = 64 * 1024};

    ts::DelayStreamWriter writer;
    for (int i = 0; i < 40; ++i) writer.metafile(ts::kBlipEmf, 0x3D4, {.uncompressed_size = 0}, packed);
    writer.metafile(ts::kBlipWmf, 0x216, {.compression = 0xFE}, bytes_of("stored"));
    writer.image(ts::kBlipPng, 0x6E0, bytes_of("png"));
    const Outcome out = extract(writer.data(), limits);

    ASSERT_EQ(out.extraction.pictures.size(), 4u + 2u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(out.extraction.pictures[i].data, zeros);
    EXPECT_EQ(out.extraction.pictures[4].record, 41u);
    EXPECT_EQ(out.extraction.pictures[5].record, 42u);
    ASSERT_EQ(out.extraction.failures.size(), 36u);
    const std::string reason =
        "not decompressed: the document's metafiles had used up the 64 KiB allowed for decompressing them all";
    EXPECT_EQ(out.extraction.failures[0],
              (PictureFailure{"EMF (decompressed metafile) metafile (record 5)", reason, 5}));
    // Five metafiles count: the four inflated EMFs and the stored WMF.
    EXPECT_EQ(out.warnings[0], metafiles_summary(5));
    EXPECT_EQ(out.warnings[1], failures_summary(36));
    EXPECT_EQ(out.warnings[2], not_exported("EMF (decompressed metafile) metafile (record 5)", reason));
}

TEST(PictureCaps, MetafileLargerThanWhatIsLeftFailsOnTheBudget) {
    const ByteVec body = pattern_bytes(3000);
    const ByteVec packed = zlib_of(body);
    // After the first metafile, 2000 of the 5000 bytes remain, fewer than the second's 3000. 5000
    // is no whole number of KiB, so the reason says "5000 bytes".
    const PictureLimits limits{.inflate_budget = 5000};
    ts::DelayStreamWriter writer;
    writer.metafile(ts::kBlipEmf, 0x3D4, {.uncompressed_size = 3000}, packed);
    writer.metafile(ts::kBlipEmf, 0x3D4, {.uncompressed_size = 3000}, packed);
    const Outcome out = extract(writer.data(), limits);
    ASSERT_EQ(out.extraction.pictures.size(), 1u);
    ASSERT_EQ(out.extraction.failures.size(), 1u);
    EXPECT_EQ(out.extraction.failures[0].reason,
              "not decompressed: the document's metafiles had used up the 5000 bytes allowed for decompressing "
              "them all");
}

// Streams that inflate to the cap and then break still cost the work they made: failing records use up the
// budget too, so a stream of them cannot make unbounded work.
TEST(PictureCaps, FailedInflatesAreChargedForTheirWork) {
    ByteVec broken = raw_deflate_of(ByteVec(64 * 1024, 'z'));
    broken.resize(broken.size() - 2);  // cut before the end-of-block code
    // The first three failures are reported as broken streams, and the work they did is charged to
    // the 32 KiB budget. That leaves too little for the fourth, so it and every later record fail
    // on the budget.
    const PictureLimits limits{.metafile_cap = 8 * 1024, .inflate_budget = 32 * 1024};
    ts::DelayStreamWriter writer;
    for (int i = 0; i < 10; ++i) writer.metafile(ts::kBlipWmf, 0x216, {}, broken);
    const Outcome out = extract(writer.data(), limits);
    EXPECT_TRUE(out.extraction.pictures.empty());
    ASSERT_EQ(out.extraction.failures.size(), 10u);
    const std::string budget_reason =
        "not decompressed: the document's metafiles had used up the 32 KiB allowed for decompressing them all";
    for (int i = 0; i < 3; ++i) EXPECT_NE(out.extraction.failures[i].reason, budget_reason) << i;
    for (int i = 3; i < 10; ++i) EXPECT_EQ(out.extraction.failures[i].reason, budget_reason) << i;
}

}  // namespace
}  // namespace tw
