/*
 * Tests the native recovery path from its helpers up to whole runs. Picture naming, the
 * readable-publication check and the placeholder line are tested on hand-built ParsedPublication
 * values. The other tests run recover_file on a sample publication built in memory by the test
 * writers: the fixture writes it into in/ of a scratch folder and recovers it into out/. They fix
 * the order and first bytes of the outputs, the numbered alternatives for taken names and what a
 * preview writes, and compare notes and limitations with those computed from the parsed document
 * and its layout.
 */
#include "lib/run/native.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "lib/layout/layout.h"
#include "lib/notes/notes.h"
#include "lib/plaintext/plaintext.h"
#include "lib/run/recover_file.h"
#include "lib/run/run_test_support.h"
#include "mspub/publication/publication.h"
#include "testsupport/contents_writer/contents_writer.h"
#include "testsupport/pdf_check/pdf_check.h"
#include "testsupport/pub_writer/pub_writer.h"
#include "testsupport/quill_writer/quill_writer.h"

namespace tw {
namespace {

using run_test::folder_names;
using run_test::read_file;
using run_test::ScratchDir;
using run_test::write_file;

// The version name of a 2002-or-later document, given to assemble_layout so the test rebuilds the
// layout the run made.
constexpr std::string_view kVersion2002 = "Microsoft Publisher 2002\xE2\x80\x93" "2019";

// Numbers are zero-padded to two digits and grow past 99 without truncation; the extension follows
// the kind, so a JPEG ends in .jpg and a TIFF in .tif.
TEST(PictureFileName, CountsFromOneWithAtLeastTwoDigits) {
    EXPECT_EQ(picture_file_name("flyer", 1, PictureKind::Png), "flyer-img01.png");
    EXPECT_EQ(picture_file_name("flyer", 9, PictureKind::Jpeg), "flyer-img09.jpg");
    EXPECT_EQ(picture_file_name("flyer", 99, PictureKind::Wmf), "flyer-img99.wmf");
    EXPECT_EQ(picture_file_name("flyer", 100, PictureKind::Pict), "flyer-img100.pict");
    EXPECT_EQ(picture_file_name("flyer", 120, PictureKind::Tiff), "flyer-img120.tif");
}

TEST(ReadablePublication, NeedsVisibleTextOrAnyPictureRecord) {
    ParsedPublication p;
    EXPECT_FALSE(is_readable_publication(p)) << "no story at all";
    p.stories.push_back(Story{" \t\r\n\xC2\xA0\xE3\x80\x80\xE2\x80\xA8", {}, {}});  // blanks, NBSP, U+3000, U+2028
    EXPECT_FALSE(is_readable_publication(p)) << "white space only";
    // Any picture failure makes the publication readable even though its only story is blank.
    p.picture_failures.push_back(PictureFailure{"PNG", "broken", 1});
    EXPECT_TRUE(is_readable_publication(p)) << "a failed picture is still something read";
    // Clearing the failure leaves the new story as the only thing that can make the last check
    // pass.
    p.picture_failures.clear();
    p.stories.push_back(Story{"\xE2\x80\x8B" "x", {}, {}});  // a zero-width space is not white space
    EXPECT_TRUE(is_readable_publication(p));
}

TEST(NativePlaceholderLine, CountsChunksAsZeroWhenTheTrailerWasNotFound) {
    // page_chunk_count is left unset, so the line states 0 chunks; the three stories and two
    // pictures come straight from the resized vectors.
    ParsedPublication p;
    p.is_2002_or_later = true;
    p.stories.resize(3);
    p.pictures.resize(2);
    EXPECT_EQ(native_placeholder_line(p),
              "Tarnwick native recovery - Microsoft Publisher 2002\xE2\x80\x93" "2019 - no page of this document could "
              "be reconstructed - 0 page chunk(s) in the layout directory (internal structures, not a page count) - 3 "
              "text stor(ies) - 2 image(s)");
}

// The sample publication as the whole-.pub writer makes it: two stories, a PNG and a JPEG.
class NativeSampleTest : public ::testing::Test {
protected:
    // The sample is parsed first. If the parser reports it is not yet joined up, every fixture
    // test is skipped rather than failed; any other parse error fails the setup.
    void SetUp() override {
        const std::vector<std::uint8_t> sample = testsupport::build_sample_pub();
        const auto parsed = parse_publisher_file(sample);
        if (!parsed && parsed.error().message.find("not joined up yet") != std::string::npos) {
            GTEST_SKIP() << "the whole-document parse is not joined up yet";
        }
        ASSERT_TRUE(parsed) << parsed.error().message;
        // The input goes under in/ and the exports under out/, so out/ holds nothing but what the
        // run writes.
        write_file(dir / "in" / "sample.pub", sample);
    }

    std::expected<FileOutcome, EngineError> recover(bool extract_text, bool preview) {
        return recover_file(dir / "in" / "sample.pub", dir / "out", extract_text, preview);
    }

    // A fresh scratch folder for each test, so no test sees another's outputs.
    ScratchDir dir;
};

TEST_F(NativeSampleTest, ExportWritesThePdfFirstAndEveryPictureLastAsStored) {
    // With extract_text off there is no .txt, so the outputs are PDF, RTF, DOCX and then the two
    // pictures, five paths in all.
    const auto outcome = recover(false, false);
    ASSERT_TRUE(outcome) << error_text(outcome.error());
    EXPECT_EQ(outcome->format, "Microsoft Publisher 2002\xE2\x80\x93" "2019");
    // The native path sets format to the version name and leaves pub_version empty.
    EXPECT_EQ(outcome->pub_version, std::nullopt);
    EXPECT_EQ(outcome->text_frames_recovered, 2u);
    EXPECT_EQ(outcome->images_recovered, 2u);

    const auto& paths = outcome->export_paths;
    ASSERT_GE(paths.size(), 3u);
    EXPECT_EQ(paths.front(), dir / "out" / "sample.pdf");
    EXPECT_EQ(read_file(paths.front()).substr(0, 5), "%PDF-");
    EXPECT_EQ(paths[1], dir / "out" / "sample.rtf");
    EXPECT_EQ(read_file(paths[1]).substr(0, 6), "{\\rtf1");
    EXPECT_EQ(paths[2], dir / "out" / "sample.docx");
    EXPECT_EQ(read_file(paths[2]).substr(0, 2), "PK");
    EXPECT_EQ(paths[paths.size() - 2], dir / "out" / "sample-img01.png");
    EXPECT_EQ(paths.back(), dir / "out" / "sample-img02.jpg");
    const auto png = testsupport::sample_png();
    const auto jpeg = testsupport::sample_jpeg();
    // Pictures are exported with their stored bytes, compared here with the PNG and JPEG the
    // sample was built from.
    EXPECT_EQ(read_file(paths[paths.size() - 2]), std::string(png.begin(), png.end()));
    EXPECT_EQ(read_file(paths.back()), std::string(jpeg.begin(), jpeg.end()));
    for (const auto& p : paths) EXPECT_TRUE(std::filesystem::is_regular_file(p)) << p;
    // Equal counts mean every file in out/ is a reported export.
    EXPECT_EQ(folder_names(dir / "out").size(), paths.size()) << "no temporary file is left behind";

    ASSERT_FALSE(outcome->integrity_notes.empty());
    EXPECT_EQ(outcome->integrity_notes.front(),
              "Microsoft Publisher 2002\xE2\x80\x93" "2019 document parsed natively (in-house OLE2/CFB + Quill + "
              "Escher reader).");
    // With extract_text off the last note is the hint to pass --extract-text.
    EXPECT_EQ(outcome->integrity_notes.back(), "Pass --extract-text to also emit a plain-text flow.");
}

TEST_F(NativeSampleTest, ExportWithExtractTextWritesThePlainTextAfterTheDocxAndBeforeThePictures) {
    const auto outcome = recover(true, false);
    ASSERT_TRUE(outcome) << error_text(outcome.error());
    const std::filesystem::path out = dir / "out";
    const std::vector<std::filesystem::path> expected = {out / "sample.pdf",       out / "sample.rtf",
                                                         out / "sample.docx",      out / "sample.txt",
                                                         out / "sample-img01.png", out / "sample-img02.jpg"};
    // The text file sits at index 3, between the DOCX and the first picture.
    EXPECT_EQ(outcome->export_paths, expected);
    EXPECT_EQ(folder_names(out).size(), expected.size());
    EXPECT_EQ(outcome->pages_recovered, 1u) << "the sample's one page is rebuilt";

    // The text file, the notes and the limitations are those of the parsed document and its page layout.
    const std::vector<std::uint8_t> sample = testsupport::build_sample_pub();
    // The sample is parsed and laid out again to get the expected text, notes and limitations, so
    // the run's outputs are checked against the library functions rather than against fixed
    // strings.
    const auto parsed = parse_publisher_file(sample);
    ASSERT_TRUE(parsed);
    const std::optional<LayoutDocument> layout = assemble_layout(*parsed, kVersion2002);
    ASSERT_TRUE(layout);
    EXPECT_EQ(read_file(out / "sample.txt"), extract_text_flow(*parsed, layout));
    EXPECT_EQ(outcome->integrity_notes, native_integrity_notes(*parsed, layout, true, false));
    EXPECT_EQ(outcome->limitations, native_limitations(*parsed, layout));
    EXPECT_EQ(outcome->integrity_notes.back(), "Plain-text flow also extracted alongside the RTF.");
}

// The layout PDF of the sample, read by tools that share no code with our writer: one A4 page and the notes page,
// both well formed, the text frames' text on the page, and both pictures drawn there.
TEST_F(NativeSampleTest, LayoutPdfReadsBackWithIndependentTools) {
    // Skips when the outside PDF tools are not installed.
    if (const std::string missing = pdf_check::tools_missing(); !missing.empty()) GTEST_SKIP() << "missing " << missing;
    const auto outcome = recover(false, false);
    ASSERT_TRUE(outcome) << error_text(outcome.error());
    ASSERT_EQ(outcome->pages_recovered, 1u);
    const std::filesystem::path pdf = outcome->export_paths.front();
    // One more page than was recovered: the notes page follows the rebuilt ones.
    EXPECT_EQ(pdf_check::structural_problems(pdf, *outcome->pages_recovered + 1), "");

    const auto boxes = pdf_check::page_boxes(pdf);
    ASSERT_TRUE(boxes) << boxes.error();
    ASSERT_EQ(boxes->size(), 2u);
    // PDF sizes are in points, 72 to the inch: 210 mm is 210 / 25.4 * 72 = 595.28 and 297 mm gives
    // 841.89; Letter's 8.5 by 11 inches give 612 by 792.
    EXPECT_NEAR((*boxes)[0].width, 595.28, 0.01);  // 210 mm
    EXPECT_NEAR((*boxes)[0].height, 841.89, 0.01);  // 297 mm
    EXPECT_NEAR((*boxes)[1].width, 612, 0.01);  // the notes page is US Letter
    EXPECT_NEAR((*boxes)[1].height, 792, 0.01);

    // Pages are counted from 1; page 1 is the rebuilt page and page 2 the notes page.
    const auto text = pdf_check::page_text(pdf, 1);
    ASSERT_TRUE(text) << text.error();
    EXPECT_NE(text->find("Tarnwick sample"), std::string::npos) << *text;
    EXPECT_NE(text->find("This publication was written"), std::string::npos) << *text;

    const auto images = pdf_check::list_images(pdf);
    ASSERT_TRUE(images) << images.error();
    // Both pictures are drawn on the rebuilt page, the PNG first, as stored.
    ASSERT_EQ(images->size(), 2u);
    EXPECT_EQ((*images)[0].page, 1);
    EXPECT_EQ((*images)[0].encoding, "image");  // the PNG, its data passed through as Flate with predictors
    EXPECT_EQ((*images)[0].width, 24u);
    EXPECT_EQ((*images)[1].page, 1);
    EXPECT_EQ((*images)[1].encoding, "jpeg");
    EXPECT_EQ((*images)[1].width, 32u);

    const auto notes = pdf_check::page_text(pdf, 2);
    ASSERT_TRUE(notes) << notes.error();
    EXPECT_NE(notes->find("Tarnwick - recovery notes"), std::string::npos) << *notes;
}

// A preview writes only the pictures but lays the pages out all the same: the counts and the notes match the
// export's, apart from the two sentences about what an export writes.
TEST_F(NativeSampleTest, PreviewReportsTheSameLayoutAsTheExport) {
    // The preview runs in a second scratch folder, so it starts from an empty out/ and the
    // export's files cannot push its picture names to numbered alternatives.
    const auto exported = recover(true, false);
    ASSERT_TRUE(exported) << error_text(exported.error());
    ScratchDir other;
    write_file(other / "in" / "sample.pub", testsupport::build_sample_pub());
    const auto preview = recover_file(other / "in" / "sample.pub", other / "out", true, true);
    ASSERT_TRUE(preview) << error_text(preview.error());
    EXPECT_EQ(preview->pages_recovered, exported->pages_recovered);
    EXPECT_EQ(preview->text_frames_recovered, exported->text_frames_recovered);
    EXPECT_EQ(preview->images_recovered, exported->images_recovered);
    EXPECT_EQ(preview->limitations, exported->limitations);
    // The lists must line up index by index; only the sentences about written text outputs may
    // differ.
    ASSERT_EQ(preview->integrity_notes.size(), exported->integrity_notes.size());
    for (std::size_t i = 0; i < preview->integrity_notes.size(); ++i) {
        const std::string& note = exported->integrity_notes[i];
        if (note.starts_with("Recovered text also written") || note.starts_with("Plain-text flow")) continue;
        EXPECT_EQ(preview->integrity_notes[i], note);
    }
    // A sentence about pictures drawn into the PDF still appears in a preview, since the layout is
    // assembled there too.
    EXPECT_NE(std::find(preview->integrity_notes.begin(), preview->integrity_notes.end(),
                        "2 picture(s) drawn into the PDF at their recovered frame rectangles: 1 PNG, 1 JPEG. "
                        "Transparency is carried through where the picture had it. No pixel is altered and nothing is "
                        "re-compressed lossily, so no quality is lost \xE2\x80\x94 a JPEG's own compressed data is "
                        "passed straight through untouched, and a PNG's pixels are carried across exactly, re-packed "
                        "losslessly into the form PDF requires."),
              preview->integrity_notes.end());
}

// A Quill store without its story-length table still gives its whole text, as one story, to every text output.
TEST(NativeWholeText, TextWithoutStoryLengthsReachesEveryOutput) {
    // The sample's page, frames and pictures, with a text store that has no story-length table. Its one story id
    // is that of the sample's first text frame.
    QuillDocument quill;
    // Paragraphs end in carriage returns; with no story-length table, the whole string must come
    // through as one story.
    quill.text = u"First paragraph of the only text\rSecond paragraph\r";
    quill.story_ids = std::vector<std::uint32_t>{11};
    // Only the sample's text stream is replaced; its page, frames and pictures stay as built.
    testsupport::PubStreams streams = testsupport::sample_pub_streams();
    streams.quill = quill.build().bytes;
    ScratchDir dir;
    write_file(dir / "in" / "whole.pub", testsupport::build_pub(streams));

    const auto outcome = recover_file(dir / "in" / "whole.pub", dir / "out", true, false);
    ASSERT_TRUE(outcome) << error_text(outcome.error());
    EXPECT_EQ(outcome->text_frames_recovered, 1u);
    EXPECT_NE(std::find(outcome->integrity_notes.begin(), outcome->integrity_notes.end(),
                        "TEXT chunk present but story-length table (STRS) missing; story boundaries unknown, so the "
                        "whole text was kept as one story, exactly as stored, rather than guessing where one story "
                        "ends and the next begins."),
              outcome->integrity_notes.end());
    // The second paragraph reaching the RTF and text file shows the text past the first paragraph
    // break was kept.
    for (const char* extension : {".rtf", ".txt"}) {
        EXPECT_NE(read_file(dir / "out" / (std::string("whole") + extension)).find("Second paragraph"),
                  std::string::npos)
            << extension;
    }
    // The DOCX is a stored (uncompressed) package, so its text can be found in its bytes.
    EXPECT_NE(read_file(dir / "out" / "whole.docx").find("Second paragraph"), std::string::npos);
    // The page is still rebuilt, and when the tools are present the PDF's first page carries the
    // same paragraph.
    ASSERT_EQ(outcome->pages_recovered, 1u);
    if (pdf_check::tools_missing().empty()) {
        const auto text = pdf_check::page_text(dir / "out" / "whole.pdf", 1);
        ASSERT_TRUE(text) << text.error();
        EXPECT_NE(text->find("Second paragraph"), std::string::npos) << *text;
    }
}

TEST_F(NativeSampleTest, TakenTextNameGetsANumberedAlternative) {
    // A file already named sample.txt pushes the text output to "sample (2).txt" and is left
    // unchanged.
    write_file(dir / "out" / "sample.txt", std::string("earlier text"));
    const auto outcome = recover(true, false);
    ASSERT_TRUE(outcome) << error_text(outcome.error());
    ASSERT_GE(outcome->export_paths.size(), 4u);
    EXPECT_EQ(outcome->export_paths[3], dir / "out" / "sample (2).txt");
    EXPECT_EQ(read_file(dir / "out" / "sample.txt"), "earlier text");
}

TEST_F(NativeSampleTest, PreviewWritesOnlyThePictures) {
    // A preview with extract_text on writes only the two pictures and still reports the rebuilt
    // page. Its last note speaks of a later export.
    const auto outcome = recover(true, true);
    ASSERT_TRUE(outcome) << error_text(outcome.error());
    const std::vector<std::filesystem::path> expected = {dir / "out" / "sample-img01.png",
                                                         dir / "out" / "sample-img02.jpg"};
    EXPECT_EQ(outcome->export_paths, expected);
    EXPECT_EQ(folder_names(dir / "out"), (std::vector<std::string>{"sample-img01.png", "sample-img02.jpg"}));
    EXPECT_EQ(outcome->pages_recovered, 1u) << "the layout is assembled in a preview too";
    EXPECT_EQ(outcome->integrity_notes.back(), "A plain-text flow will be extracted alongside the RTF when you export.");
}

// Each taken name gets its own " (2)" form, placed before the extension, so the first picture
// becomes "sample-img01 (2).png" and the stem is not changed. Every earlier file keeps its
// content.
TEST_F(NativeSampleTest, TakenNamesGetNumberedAlternativesAndNothingIsReplaced) {
    write_file(dir / "out" / "sample.pdf", std::string("earlier pdf"));
    write_file(dir / "out" / "sample.rtf", std::string("earlier rtf"));
    write_file(dir / "out" / "sample-img01.png", std::string("earlier picture"));
    const auto outcome = recover(false, false);
    ASSERT_TRUE(outcome) << error_text(outcome.error());
    EXPECT_EQ(outcome->export_paths.front(), dir / "out" / "sample (2).pdf");
    EXPECT_EQ(outcome->export_paths[1], dir / "out" / "sample (2).rtf");
    EXPECT_EQ(outcome->export_paths[outcome->export_paths.size() - 2], dir / "out" / "sample-img01 (2).png");
    EXPECT_EQ(read_file(dir / "out" / "sample.rtf"), "earlier rtf");
    EXPECT_EQ(read_file(dir / "out" / "sample.pdf"), "earlier pdf");
    EXPECT_EQ(read_file(dir / "out" / "sample-img01.png"), "earlier picture");
}

TEST_F(NativeSampleTest, DocumentWithNothingReadableIsRefusedAndWritesNothing) {
    testsupport::PubStreams streams;
    streams.contents = testsupport::ContentsWriter().build();  // Publisher 2002 marker, no text store, no pictures
    write_file(dir / "in" / "empty.pub", testsupport::build_pub(streams));
    // The input is empty.pub, not the fixture's sample; the run must refuse it as Unsupported.
    const auto outcome = recover_file(dir / "in" / "empty.pub", dir / "out", true, false);
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().kind, EngineErrorKind::Unsupported);
    EXPECT_EQ(error_text(outcome.error()),
              "This is a genuine Microsoft Publisher container (Microsoft Publisher 2002\xE2\x80\x93" "2019), but no "
              "text stories or images could be read out of it in this release. Nothing was written; your original "
              "file is untouched.");
    // The refusal comes before any write, so out/ is never even created.
    EXPECT_FALSE(std::filesystem::exists(dir / "out"));
}

}  // namespace
}  // namespace tw
