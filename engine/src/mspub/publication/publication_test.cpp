/*
 * Tests parse_publisher_file on synthetic files that build_pub assembles into a compound file from
 * a PubStreams set of streams (Contents, Quill, drawing and delay streams), or that
 * build_sample_pub gives whole. One table-driven test pins the kind and exact message of each
 * refusal. The others check the handling of the version marker, the order of warnings, the full
 * decoding of the sample, and the finding of the picture stream under either form of its name.
 * Messages are compared character for character, so any change to the reader's wording breaks
 * these tests.
 */
#include "mspub/publication/publication.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport/cfb_writer/cfb_writer.h"
#include "testsupport/contents_writer/contents_writer.h"
#include "testsupport/delay_writer/delay_writer.h"
#include "testsupport/escher_writer/escher_writer.h"
#include "testsupport/pub_writer/pub_writer.h"
#include "testsupport/quill_writer/quill_writer.h"

namespace tw {
namespace {

using testsupport::PubStreams;
using V = std::vector<std::uint8_t>;

// A Contents stream whose only chosen value is its version marker; the tests below treat 0x22 as
// Publisher 2000 (or 97 when no Quill store is present) and 0x2C as 2002 or later.
V contents_with_marker(std::uint8_t marker) { return testsupport::ContentsWriter(marker).build(); }

// A Quill store with one story of five UTF-16 units, "Hello"; the reader cuts 2 * 5 = 10 bytes of
// text for it.
V small_quill() {
    QuillDocument doc;
    doc.text = u"Hello";
    doc.story_lengths = std::vector<std::uint32_t>{5};
    return doc.build().bytes;
}

// One refusal: the input file, plus the error kind and exact message parse_publisher_file must
// return for it.
struct ErrorCase {
    const char* name;
    V file;
    ParseErrorKind kind;
    std::string message;
};

// Only the first case fails at the container (600 bytes of 0x41 carry no CFB signature); every
// other case opens and is refused as Unsupported. The 3-byte Contents is too short for the
// signature check, and in the fourth case its fourth byte is 0x01 rather than 0. Marker 0x22
// without a Quill store reads as Publisher 97, and marker 0x0A is refused even though a Quill
// store is present.
TEST(ParsePublisherFile, RefusesWhatIsNotAPublisherDocumentOfAVersionInScope) {
    PubStreams no_contents;
    no_contents.quill = small_quill();
    PubStreams short_contents;
    short_contents.contents = V{0xE8, 0xAC, 0x2C};
    PubStreams byte3_not_zero;
    byte3_not_zero.contents = V{0xE8, 0xAC, 0x2C, 0x01, 0, 0, 0, 0};
    PubStreams pub97;
    pub97.contents = contents_with_marker(0x22);
    PubStreams unknown;
    unknown.contents = contents_with_marker(0x0A);
    unknown.quill = small_quill();

    // The en dash is written as its UTF-8 bytes and the literal is split before "2019": a hex
    // escape takes every following hex digit, so "\x93" "2019" in one piece would become one
    // oversized escape.
    const std::vector<ErrorCase> cases = {
        {"not a compound file", V(600, 0x41), ParseErrorKind::Failed,
         "unreadable OLE2/CFB container: missing OLE2/CFB signature"},
        {"no Contents", testsupport::build_pub(no_contents), ParseErrorKind::Unsupported,
         "OLE2 container has no Contents stream; this does not look like a Microsoft Publisher document"},
        {"Contents of 3 bytes", testsupport::build_pub(short_contents), ParseErrorKind::Unsupported,
         "Contents stream does not carry the Publisher signature; this OLE2 file is probably another Office format"},
        {"byte 3 not zero", testsupport::build_pub(byte3_not_zero), ParseErrorKind::Unsupported,
         "Contents stream does not carry the Publisher signature; this OLE2 file is probably another Office format"},
        {"Publisher 97", testsupport::build_pub(pub97), ParseErrorKind::Unsupported,
         "Publisher 97 document detected (no Quill text store); Publisher 97/98 use an earlier, out-of-scope format"},
        {"unknown marker", testsupport::build_pub(unknown), ParseErrorKind::Unsupported,
         "unrecognized Publisher version marker 0x0A; only Publisher 2000\xE2\x80\x93" "2019 are in scope"},
    };
    for (const auto& c : cases) {
        const auto result = parse_publisher_file(c.file);
        // ASSERT rather than EXPECT, so error() is never read from a result that holds a value.
        ASSERT_FALSE(result.has_value()) << c.name;
        EXPECT_EQ(result.error().kind, c.kind) << c.name;
        EXPECT_EQ(result.error().message, c.message) << c.name;
    }
}

// Marker 0x22 is accepted when a Quill store is present and gives a pre-2002 result. With marker
// 0x2C, a missing Quill store is no error, only a leading warning and an empty story list; with no
// drawing or delay stream there are no pictures and no picture failures.
TEST(ParsePublisherFile, VersionMarkersAndTheMissingTextStore) {
    PubStreams pub2000;
    pub2000.contents = contents_with_marker(0x22);
    pub2000.quill = small_quill();
    const auto old = parse_publisher_file(testsupport::build_pub(pub2000));
    ASSERT_TRUE(old.has_value());
    EXPECT_FALSE(old->is_2002_or_later);
    ASSERT_EQ(old->stories.size(), 1u);
    EXPECT_EQ(old->stories[0].text, "Hello");

    PubStreams no_quill;
    no_quill.contents = contents_with_marker(0x2C);
    const auto modern = parse_publisher_file(testsupport::build_pub(no_quill));
    ASSERT_TRUE(modern.has_value());
    EXPECT_TRUE(modern->is_2002_or_later);
    EXPECT_TRUE(modern->stories.empty());
    ASSERT_FALSE(modern->warnings.empty());
    EXPECT_EQ(modern->warnings.front(), "Quill text store missing or unreadable; no text could be recovered.");
    EXPECT_TRUE(modern->pictures.empty());
    EXPECT_TRUE(modern->picture_failures.empty());
}

TEST(ParsePublisherFile, DrawingWarningFollowsPlacementWarnings) {
    // Shape items counted by the layout trailer, but a drawing stream whose shapes carry no anchor, and no page
    // size: placement's own warning comes first, then the drawing stream's.
    testsupport::ContentsWriter contents;
    testsupport::ItemSpec item;
    item.reference_shape_id = 7;
    contents.add_item(0x01, item);
    testsupport::EscherWriter escher;
    escher.open(testsupport::kEscherDrawing);
    testsupport::ShapeSpec shape;
    shape.client_id = 7;
    escher.shape(shape);
    escher.close();

    PubStreams s;
    s.contents = contents.build();
    s.quill = small_quill();
    s.escher = escher.finish();
    const auto pub = parse_publisher_file(testsupport::build_pub(s));
    ASSERT_TRUE(pub.has_value());
    EXPECT_EQ(pub->shape_item_count, 1u);
    // At least two warnings must exist, so that the index size() - 2 below cannot wrap around.
    ASSERT_GE(pub->warnings.size(), 2u);
    EXPECT_FALSE(pub->page_width_emu.has_value());
    EXPECT_EQ(pub->warnings[pub->warnings.size() - 2],
              "Shape frame rectangles were decoded, but the document's page size was not, so they could not be "
              "converted to page positions; shapes are listed rather than placed.");
    EXPECT_EQ(pub->warnings.back(),
              "The drawing stream carried no decodable frame rectangles for this file; shapes are listed rather than "
              "positioned.");
}

TEST(ParsePublisherFile, SampleYieldsItsStoriesFramesAndPictures) {
    const auto pub = parse_publisher_file(testsupport::build_sample_pub());
    // The streamed message is built only when the assertion fails, so error() is read only when
    // there is no value; the same holds for front() on the warnings below.
    ASSERT_TRUE(pub.has_value()) << pub.error().message;
    EXPECT_TRUE(pub->warnings.empty()) << pub->warnings.front();
    EXPECT_TRUE(pub->is_2002_or_later);
    ASSERT_EQ(pub->stories.size(), 2u);
    EXPECT_EQ(pub->stories[0].text, "Tarnwick sample\r");
    EXPECT_EQ(pub->stories[0].id, 11u);
    EXPECT_EQ(pub->fonts, (std::vector<std::string>{"Georgia", "Verdana"}));
    // At 36,000 EMU per millimetre, 7,560,000 and 10,692,000 EMU are 210 mm by 297 mm, an A4 page.
    EXPECT_EQ(pub->page_width_emu, 7'560'000u);
    EXPECT_EQ(pub->page_height_emu, 10'692'000u);
    EXPECT_EQ(pub->page_chunk_count, 1u);
    // The four frames all have a rectangle and all lie on page 0; frame 0 is the text frame of
    // story 11, and frame 2 is the picture frame that refers to picture 1.
    ASSERT_EQ(pub->frames.size(), 4u);
    for (const auto& frame : pub->frames) {
        EXPECT_TRUE(frame.rect.has_value());
        EXPECT_EQ(frame.page, 0u);
    }
    EXPECT_EQ(pub->frames[0].kind, FrameKind::TextFrame);
    EXPECT_EQ(pub->frames[0].textbox, 11u);
    EXPECT_EQ(pub->frames[2].kind, FrameKind::Picture);
    EXPECT_EQ(pub->frames[2].picture, 1u);
    // The pictures come out in the order PNG then JPEG, with bytes equal to the fixture's own
    // images.
    ASSERT_EQ(pub->pictures.size(), 2u);
    EXPECT_EQ(pub->pictures[0].kind, PictureKind::Png);
    EXPECT_EQ(pub->pictures[0].data, testsupport::sample_png());
    EXPECT_EQ(pub->pictures[1].kind, PictureKind::Jpeg);
    EXPECT_EQ(pub->pictures[1].data, testsupport::sample_jpeg());
    EXPECT_TRUE(pub->picture_failures.empty());
}

TEST(ParsePublisherFile, PictureStreamNamedWithOrWithoutATrailingNulIsFound) {
    // The same file is built once with a NUL at the end of the delay stream's name and once
    // without; in both cases the stream holds one JPEG and must yield exactly one picture.
    for (const bool with_nul : {true, false}) {
        PubStreams s;
        s.contents = contents_with_marker(0x2C);
        s.quill = small_quill();
        testsupport::DelayStreamWriter delay;
        const V jpeg = testsupport::sample_jpeg();
        delay.image(testsupport::kBlipJpeg, testsupport::single_id_instance(testsupport::kBlipJpeg), jpeg);
        s.escher_delay = delay.take();
        s.delay_name_with_nul = with_nul;
        const auto pub = parse_publisher_file(testsupport::build_pub(s));
        ASSERT_TRUE(pub.has_value());
        EXPECT_EQ(pub->pictures.size(), 1u) << "with NUL: " << with_nul;
    }
}

}  // namespace
}  // namespace tw
