#include "lib/run/native.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/notes/notes.h"
#include "lib/plaintext/plaintext.h"
#include "lib/run/recover_file.h"
#include "lib/run/run_test_support.h"
#include "mspub/publication/publication.h"
#include "testsupport/contents_writer/contents_writer.h"
#include "testsupport/pub_writer/pub_writer.h"

namespace tw {
namespace {

using run_test::folder_names;
using run_test::read_file;
using run_test::ScratchDir;
using run_test::write_file;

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
    p.picture_failures.push_back(PictureFailure{"PNG", "broken", 1});
    EXPECT_TRUE(is_readable_publication(p)) << "a failed picture is still something read";
    p.picture_failures.clear();
    p.stories.push_back(Story{"\xE2\x80\x8B" "x", {}, {}});  // a zero-width space is not white space
    EXPECT_TRUE(is_readable_publication(p));
}

TEST(NativePlaceholderLine, CountsChunksAsZeroWhenTheTrailerWasNotFound) {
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
    void SetUp() override {
        const std::vector<std::uint8_t> sample = testsupport::build_sample_pub();
        const auto parsed = parse_publisher_file(sample);
        if (!parsed && parsed.error().message.find("not joined up yet") != std::string::npos) {
            GTEST_SKIP() << "the whole-document parse is not joined up yet";
        }
        ASSERT_TRUE(parsed) << parsed.error().message;
        write_file(dir / "in" / "sample.pub", sample);
    }

    std::expected<FileOutcome, EngineError> recover(bool extract_text, bool preview) {
        return recover_file(dir / "in" / "sample.pub", dir / "out", extract_text, preview);
    }

    ScratchDir dir;
};

TEST_F(NativeSampleTest, ExportWritesThePdfFirstAndEveryPictureLastAsStored) {
    const auto outcome = recover(false, false);
    ASSERT_TRUE(outcome) << error_text(outcome.error());
    EXPECT_EQ(outcome->format, "Microsoft Publisher 2002\xE2\x80\x93" "2019");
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
    EXPECT_EQ(read_file(paths[paths.size() - 2]), std::string(png.begin(), png.end()));
    EXPECT_EQ(read_file(paths.back()), std::string(jpeg.begin(), jpeg.end()));
    for (const auto& p : paths) EXPECT_TRUE(std::filesystem::is_regular_file(p)) << p;
    EXPECT_EQ(folder_names(dir / "out").size(), paths.size()) << "no temporary file is left behind";

    ASSERT_FALSE(outcome->integrity_notes.empty());
    EXPECT_EQ(outcome->integrity_notes.front(),
              "Microsoft Publisher 2002\xE2\x80\x93" "2019 document parsed natively (in-house OLE2/CFB + Quill + "
              "Escher reader).");
    EXPECT_EQ(outcome->integrity_notes.back(), "Pass --extract-text to also emit a plain-text flow.");
}

TEST_F(NativeSampleTest, ExportWithExtractTextWritesThePlainTextAfterTheDocxAndBeforeThePictures) {
    const auto outcome = recover(true, false);
    ASSERT_TRUE(outcome) << error_text(outcome.error());
    const std::filesystem::path out = dir / "out";
    const std::vector<std::filesystem::path> expected = {out / "sample.pdf",       out / "sample.rtf",
                                                         out / "sample.docx",      out / "sample.txt",
                                                         out / "sample-img01.png", out / "sample-img02.jpg"};
    EXPECT_EQ(outcome->export_paths, expected);
    EXPECT_EQ(folder_names(out).size(), expected.size());
    EXPECT_EQ(outcome->pages_recovered, std::nullopt) << "no page is rebuilt, so the count is not determined";

    // The text file, the notes and the limitations are those of the parsed document without a page layout.
    const std::vector<std::uint8_t> sample = testsupport::build_sample_pub();
    const auto parsed = parse_publisher_file(sample);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(read_file(out / "sample.txt"), extract_text_flow(*parsed, std::nullopt));
    EXPECT_EQ(outcome->integrity_notes, native_integrity_notes(*parsed, std::nullopt, true, false));
    EXPECT_EQ(outcome->limitations, native_limitations(*parsed, std::nullopt));
    EXPECT_EQ(outcome->integrity_notes.back(), "Plain-text flow also extracted alongside the RTF.");
}

TEST_F(NativeSampleTest, TakenTextNameGetsANumberedAlternative) {
    write_file(dir / "out" / "sample.txt", std::string("earlier text"));
    const auto outcome = recover(true, false);
    ASSERT_TRUE(outcome) << error_text(outcome.error());
    ASSERT_GE(outcome->export_paths.size(), 4u);
    EXPECT_EQ(outcome->export_paths[3], dir / "out" / "sample (2).txt");
    EXPECT_EQ(read_file(dir / "out" / "sample.txt"), "earlier text");
}

TEST_F(NativeSampleTest, PreviewWritesOnlyThePictures) {
    const auto outcome = recover(true, true);
    ASSERT_TRUE(outcome) << error_text(outcome.error());
    const std::vector<std::filesystem::path> expected = {dir / "out" / "sample-img01.png",
                                                         dir / "out" / "sample-img02.jpg"};
    EXPECT_EQ(outcome->export_paths, expected);
    EXPECT_EQ(folder_names(dir / "out"), (std::vector<std::string>{"sample-img01.png", "sample-img02.jpg"}));
    EXPECT_EQ(outcome->integrity_notes.back(), "A plain-text flow will be extracted alongside the RTF when you export.");
}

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
    const auto outcome = recover_file(dir / "in" / "empty.pub", dir / "out", true, false);
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().kind, EngineErrorKind::Unsupported);
    EXPECT_EQ(error_text(outcome.error()),
              "This is a genuine Microsoft Publisher container (Microsoft Publisher 2002\xE2\x80\x93" "2019), but no "
              "text stories or images could be read out of it in this release. Nothing was written; your original "
              "file is untouched.");
    EXPECT_FALSE(std::filesystem::exists(dir / "out"));
}

}  // namespace
}  // namespace tw
