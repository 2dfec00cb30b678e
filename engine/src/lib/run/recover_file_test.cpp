/*
 * Tests recover_file through a scratch folder per test: the order and exact texts of its refusals,
 * the 512 MiB cap boundary, dispatch to the native and fixture paths, and what the fixture path
 * writes or only previews. Sparse files keep the cap cases cheap, and a named pipe and a folder
 * check that non-regular inputs are refused. The last test builds a fixture outcome from counts
 * alone, with no file.
 */
#include "lib/run/recover_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "lib/run/fixture_outcome.h"
#include "lib/run/run_internal.h"
#include "lib/run/run_test_support.h"

namespace tw {
namespace {

using run_test::folder_names;
using run_test::ScratchDir;
using run_test::write_file;

// A file of the given length that takes no disk space: all zeros, so past the cap check it is an unrecognised
// container.
void make_sparse_file(const std::filesystem::path& path, std::uint64_t length) {
    // O_TRUNC first empties any earlier file at the path, so ftruncate alone sets the final
    // length.
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(length)), 0);
    ::close(fd);
}

class RecoverFileTest : public ::testing::Test {
protected:
    // Exports go to dir/out with text extraction off; only preview can be varied.
    std::expected<FileOutcome, EngineError> recover(const std::filesystem::path& path, bool preview = false) {
        return recover_file(path, dir / "out", false, preview);
    }

    ScratchDir dir;
};

// At exactly the cap the read returns the whole file, which is not over the cap, so the zeros
// reach dispatch and come back Unsupported; one more byte yields cap + 1 bytes read and a Failed
// over-cap error.
TEST_F(RecoverFileTest, InputCapIsExactly512MiB) {
    make_sparse_file(dir / "at-cap.pub", kInputCapBytes);
    make_sparse_file(dir / "over-cap.pub", kInputCapBytes + 1);

    const auto at_cap = recover(dir / "at-cap.pub");
    ASSERT_FALSE(at_cap);
    EXPECT_EQ(at_cap.error().kind, EngineErrorKind::Unsupported);
    EXPECT_EQ(error_text(at_cap.error()), "unrecognized container: neither an OLE2/CFB .pub nor a Tarnwick fixture");

    const auto over_cap = recover(dir / "over-cap.pub");
    ASSERT_FALSE(over_cap);
    EXPECT_EQ(over_cap.error().kind, EngineErrorKind::Failed);
    EXPECT_EQ(error_text(over_cap.error()), "file exceeds the 512 MiB input cap");
}

TEST_F(RecoverFileTest, CappedReadStopsOneByteAfterTheCap) {
    write_file(dir / "ten.pub", std::string("0123456789"));
    // The read keeps cap + 1 bytes at most: a cap of 8 gives 9 bytes, 9 gives all 10, and 10, 11
    // or 100 also give 10 because the file ends first.
    for (std::uint64_t cap : {8u, 9u, 10u, 11u, 100u}) {
        const auto read = run_detail::read_capped(dir / "ten.pub", cap);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->size(), std::min<std::uint64_t>(10, cap + 1)) << "cap " << cap;
    }
}

TEST_F(RecoverFileTest, ChecksRunInOrderWithTheirMessages) {
    struct Case {
        const char* name;
        std::string content;
        EngineErrorKind kind;
        std::string message;  // "{}" stands for the path
    };
    const std::string unrecognized = "unrecognized container: neither an OLE2/CFB .pub nor a Tarnwick fixture";
    const std::string too_short = "file is too short to be a supported Publisher document or fixture";
    // Each case fails at a different check: a wrong or absent extension is refused before reading,
    // even over fixture content; the empty file and the first seven signature bytes fail the
    // length check; the upper-case extensions pass; and the CRLF and byte-order-mark variants show
    // the fixture prefix match tolerates neither.
    const Case cases[] = {
        {"notes.txt", "TARNWICK_SYNTHETIC_V1\n", EngineErrorKind::Unsupported, "{} is not a .pub file"},
        {"x.pubx", "", EngineErrorKind::Unsupported, "{} is not a .pub file"},
        {".pub", "", EngineErrorKind::Unsupported, "{} is not a .pub file"},
        {"empty.pub", "", EngineErrorKind::Failed, too_short},
        {"seven.PUB", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A", 7), EngineErrorKind::Failed, too_short},
        {"text.Pub", "Hello, world", EngineErrorKind::Unsupported, unrecognized},
        {"crlf.pub", "TARNWICK_SYNTHETIC_V1\r\npub_version: 9\r\npages: 1\r\npage 210 297\r\n",
         EngineErrorKind::Unsupported, unrecognized},
        {"bom.pub", "\xEF\xBB\xBFTARNWICK_SYNTHETIC_V1\npub_version: 9\npages: 1\npage 210 297\n",
         EngineErrorKind::Unsupported, unrecognized},
    };
    for (const Case& c : cases) {
        const std::filesystem::path path = dir / c.name;
        write_file(path, c.content);
        const auto result = recover(path);
        ASSERT_FALSE(result) << c.name;
        EXPECT_EQ(result.error().kind, c.kind) << c.name;
        std::string expected = c.message;
        // Only the first "{}" is replaced, with the path as the test spelled it.
        if (const auto hole = expected.find("{}"); hole != std::string::npos) expected.replace(hole, 2, path.string());
        EXPECT_EQ(error_text(result.error()), expected) << c.name;
    }
    // Every case stops before dispatch, which is the only place an export could start.
    EXPECT_FALSE(std::filesystem::exists(dir / "out")) << "nothing is written for a file that fails its checks";
}

TEST_F(RecoverFileTest, CompoundFileSignatureGoesToTheNativePath) {
    write_file(dir / "sig.pub", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
    const auto result = recover(dir / "sig.pub");
    ASSERT_FALSE(result);
    // The Publisher reader's own refusal, not one of recover_file's checks.
    EXPECT_EQ(result.error().kind, EngineErrorKind::Failed);
    // A message other than the too-short one shows the eight bytes passed the length check and
    // reached dispatch.
    EXPECT_NE(error_text(result.error()), "file is too short to be a supported Publisher document or fixture");
}

TEST_F(RecoverFileTest, MissingFileIsAnIoErrorNamingIt) {
    const auto result = recover(dir / "gone.pub");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, EngineErrorKind::Io);
    // The Io error carries the path and the operating system's text with its error number.
    EXPECT_EQ(error_text(result.error()), (dir / "gone.pub").string() + ": No such file or directory (os error 2)");
}

// A pipe swapped in for a listed file must not make the read wait for a writer that never comes.
TEST_F(RecoverFileTest, PipeOrFolderIsRefusedWithoutWaiting) {
    // Opening a FIFO for reading without O_NONBLOCK blocks until a writer appears, so a hang here
    // would mean the read waited on it.
    ASSERT_EQ(::mkfifo((dir / "pipe.pub").c_str(), 0600), 0);
    std::filesystem::create_directories(dir / "folder.pub");
    for (const char* name : {"pipe.pub", "folder.pub"}) {
        const auto result = recover(dir / name);
        ASSERT_FALSE(result) << name;
        EXPECT_EQ(result.error().kind, EngineErrorKind::Failed) << name;
        EXPECT_EQ(error_text(result.error()), (dir / name).string() + " is not a regular file, so it was not read");
        // file_sha256 gives no value for either input as well.
        EXPECT_FALSE(run_detail::file_sha256(dir / name)) << name;
    }
}

// Two page lines, each followed by one text frame, and one rect, which the tests below count as 2
// pages, 2 text frames and 1 decorative shape; the second page has a fractional height.
constexpr std::string_view kFixture =
    "TARNWICK_SYNTHETIC_V1\n"
    "pub_version: 9\n"
    "pages: 2\n"
    "page 210 297\n"
    "textframe 10 10 100 20 Spring   fair\n"
    "rect 0 0 5 5\n"
    "page 148 210.5\n"
    "textframe 1 2 3 4 Back page\n";

TEST_F(RecoverFileTest, FixtureExportWritesPdfRtfThenTextWithoutReplacingAnything) {
    write_file(dir / "in" / "fair.pub", std::string(kFixture));
    // A file already named fair.pdf forces the PDF export to the numbered name fair (2).pdf, while
    // the earlier file keeps its content.
    write_file(dir / "out" / "fair.pdf", std::string("earlier"));
    const auto outcome = recover_file(dir / "in" / "fair.pub", dir / "out", true, false);
    ASSERT_TRUE(outcome) << error_text(outcome.error());
    const std::vector<std::filesystem::path> expected = {dir / "out" / "fair (2).pdf", dir / "out" / "fair.rtf",
                                                         dir / "out" / "fair.txt"};
    EXPECT_EQ(outcome->export_paths, expected);
    EXPECT_EQ(run_test::read_file(dir / "out" / "fair.pdf"), "earlier");
    EXPECT_EQ(run_test::read_file(expected[0]).substr(0, 5), "%PDF-");
    EXPECT_EQ(run_test::read_file(expected[1]).substr(0, 44), "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Helvetica;}}\n");
    EXPECT_EQ(run_test::read_file(expected[2]).substr(0, 29), "--- page 1 (210 x 297 mm) ---");
    EXPECT_EQ(outcome->pages_recovered, 2u);
    EXPECT_EQ(outcome->text_frames_recovered, 2u);
    // Index 5 is the sixth and last note, the one about shapes and images.
    EXPECT_EQ(outcome->integrity_notes[5],
              "1 decorative shape(s) present; no embedded raster images were present in this synthetic fixture.");
}

TEST_F(RecoverFileTest, FixturePreviewWritesNothingAndReadsTheSame) {
    write_file(dir / "in" / "fair.pub", std::string(kFixture));
    // With preview on, recovery counts and notes everything but writes no file and creates no
    // export folder.
    const auto preview = recover_file(dir / "in" / "fair.pub", dir / "out", false, true);
    ASSERT_TRUE(preview) << error_text(preview.error());
    EXPECT_TRUE(preview->export_paths.empty());
    EXPECT_EQ(preview->integrity_notes.size(), 6u);
    EXPECT_EQ(preview->limitations.size(), 4u);
    EXPECT_FALSE(std::filesystem::exists(dir / "out"));

    const auto exported = recover_file(dir / "in" / "fair.pub", dir / "out", false, false);
    ASSERT_TRUE(exported);
    // The notes match because extract_text is off in both calls; the text flag, not preview,
    // changes the note set.
    EXPECT_EQ(exported->integrity_notes, preview->integrity_notes);
    EXPECT_EQ(exported->export_paths.size(), 2u) << "no plain text without the flag";
}

TEST_F(RecoverFileTest, FixtureStemThatIsNotUtf8FallsBackAndParseErrorsPassThrough) {
    // The 0xFF byte makes the file name invalid UTF-8, so export_stem falls back to "recovered".
    write_file(dir / "in" / "bad\xFF.pub", std::string(kFixture));
    const auto outcome = recover_file(dir / "in" / "bad\xFF.pub", dir / "out", false, false);
    ASSERT_TRUE(outcome) << error_text(outcome.error());
    EXPECT_EQ(outcome->export_paths.front(), dir / "out" / "recovered.pdf");

    // A declared version 5 falls outside the range stated in the message, and the parser's
    // Unsupported error passes through recover_file unchanged.
    write_file(dir / "in" / "old.pub", std::string("TARNWICK_SYNTHETIC_V1\npub_version: 5\npages: 1\npage 1 1\n"));
    const auto old = recover_file(dir / "in" / "old.pub", dir / "out", false, false);
    ASSERT_FALSE(old);
    EXPECT_EQ(old.error().kind, EngineErrorKind::Unsupported);
    EXPECT_EQ(error_text(old.error()),
              "Publisher format version 5 is out of scope (supported: v6\xE2\x80\x93" "19, i.e. Publisher "
              "2000\xE2\x80\x93" "2019)");
}

// fixture_outcome turns counts into a FileOutcome without touching disk, so export_paths stays
// empty; the text flag decides the fifth note.
TEST(FixtureOutcome, SameTextsInPreviewAndExportWithTheTextFlag) {
    FixtureCounts counts;
    counts.version = 9;
    counts.pages = 2;
    counts.text_frames = 3;
    counts.shapes = 1;
    const FileOutcome with_text = fixture_outcome(counts, true);
    EXPECT_EQ(with_text.format, "synthetic Tarnwick fixture (declared format v9)");
    EXPECT_EQ(with_text.pub_version, 9u);
    EXPECT_EQ(with_text.pages_recovered, 2u);
    EXPECT_EQ(with_text.text_frames_recovered, 3u);
    EXPECT_EQ(with_text.images_recovered, 0u);
    EXPECT_TRUE(with_text.export_paths.empty());
    const std::vector<std::string> notes = {
        "Synthetic Publisher v9 fixture recognized (Publisher 2000\xE2\x80\x93" "2019 window).",
        "2 page(s) laid out into the PDF bundle; 3 text frame(s) recovered.",
        "Text flow written as RTF (3 frame(s) as paragraphs).",
        "Original source file was opened read-only and not rewritten.",
        "Plain-text flow also extracted alongside the RTF.",
        "1 decorative shape(s) present; no embedded raster images were present in this synthetic fixture.",
    };
    EXPECT_EQ(with_text.integrity_notes, notes);
    ASSERT_EQ(with_text.limitations.size(), 4u);
    EXPECT_EQ(with_text.limitations[3],
              "Scope is Publisher 2000\xE2\x80\x93" "2019 (format v6\xE2\x80\x93" "19); Publisher 98 and earlier are "
              "reported as out of scope, not converted.");

    const FileOutcome without_text = fixture_outcome(counts, false);
    EXPECT_EQ(without_text.integrity_notes[4], "Pass --extract-text to also emit a plain-text flow.");
    // The placeholder line joins the version and the three counts with " - " separators.
    EXPECT_EQ(fixture_placeholder_line(counts),
              "Tarnwick synthetic bundle - PUB v9 - 2 page(s) - 3 text frame(s) - 1 shape(s)");
}

}  // namespace
}  // namespace tw
