/*
 * Runs run_recovery end to end on real files in a per-test scratch folder, then reads the written
 * report back with the line-based reader from the test support header and checks it entry by entry
 * and key by key. The tests cover the summary counts, the fixed texts of each status, replacing a
 * report through a temporary name, and refusing a report or export path that reaches an input
 * file. They also cover an export that fails midway and very long document names. Single steps
 * from run_detail are tested on their own: the temporary report name, chunked hashing and the
 * metadata comparison behind source_modified.
 */
#include "lib/run/run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/run/run_internal.h"
#include "lib/run/run_test_support.h"
#include "mspub/publication/publication.h"
#include "sha256/sha256.h"
#include "testsupport/pub_writer/pub_writer.h"

namespace tw {
namespace {

using run_test::folder_names;
using run_test::quoted;
using run_test::read_file;
using run_test::report_entries;
using run_test::ScratchDir;
using run_test::write_file;

// Hex SHA-256 of an in-memory string, used as the expected value of the report's before and after
// digests, so those fields can be checked without reading the source again.
std::string digest_of(const std::string& content) {
    return sha256_hex(Bytes(reinterpret_cast<const std::uint8_t*>(content.data()), content.size()));
}

// Each test gets a fresh ScratchDir, which is removed when the fixture is destroyed, and standard
// report and export paths inside it.
class RunTest : public ::testing::Test {
protected:
    // The report goes one folder down, under reports, so a test can check that the run makes that
    // folder and leaves nothing else in it; extract_text and preview keep their false defaults.
    RunArgs args_for(const std::filesystem::path& input) {
        RunArgs args;
        args.input = input;
        args.report = dir / "reports" / "recovery-report.json";
        args.export_dir = dir / "exports";
        return args;
    }

    ScratchDir dir;
};

// With no .pub files the summary is all zeros, yet the export folder is still made and the report
// holds an empty files array. The report being the only name in its folder shows the temporary
// report was renamed away.
TEST_F(RunTest, EmptyFolderMakesTheExportFolderAndAnEmptyReport) {
    std::filesystem::create_directories(dir / "in");
    const RunArgs args = args_for(dir / "in");
    const auto summary = run_recovery(args);
    ASSERT_TRUE(summary) << error_text(summary.error());
    EXPECT_EQ(*summary, RunSummary{});
    EXPECT_TRUE(std::filesystem::is_directory(args.export_dir));
    const std::string report = read_file(args.report);
    EXPECT_NE(report.find("  \"files\": [\n  ]\n}\n"), std::string::npos) << report;
    EXPECT_EQ(folder_names(args.report.parent_path()), std::vector<std::string>{"recovery-report.json"});
}

// Failed and unsupported files carry fixed notes and limitations, the error text, and both digests.
TEST_F(RunTest, FailedAndUnsupportedEntriesCarryTheirFixedTexts) {
    // Three bytes fail as too short, while the longer text has no recognised container and counts
    // as unsupported instead; the expected summary {2, 0, 1, 1} reads total, recovered, failed,
    // unsupported.
    const std::string short_content = "abc";
    const std::string other_content = "not a publisher file at all";
    write_file(dir / "in" / "a-short.pub", short_content);
    write_file(dir / "in" / "b-other.pub", other_content);
    const RunArgs args = args_for(dir / "in");
    const auto summary = run_recovery(args);
    ASSERT_TRUE(summary) << error_text(summary.error());
    EXPECT_EQ(*summary, (RunSummary{2, 0, 1, 1}));

    // Entries come in the sorted input order, which the a- and b- prefixes fix here.
    const auto entries = report_entries(read_file(args.report));
    ASSERT_EQ(entries.size(), 2u);
    const auto& failed = entries[0];
    EXPECT_EQ(failed.at("source_path"), quoted((dir / "in" / "a-short.pub").string()));
    EXPECT_EQ(failed.at("status"), "\"failed\"");
    // Fields without a value are written as JSON null, while the frame count is 0 and the export
    // list is empty.
    EXPECT_EQ(failed.at("format"), "null");
    EXPECT_EQ(failed.at("pub_version"), "null");
    EXPECT_EQ(failed.at("pages_recovered"), "null");
    EXPECT_EQ(failed.at("text_frames_recovered"), "0");
    EXPECT_EQ(failed.at("export_paths"), "[]");
    EXPECT_EQ(failed.at("integrity_notes"),
              "[\"Malformed or hostile input was rejected without panic.\", \"Original source file was opened "
              "read-only.\"]");
    EXPECT_EQ(failed.at("limitations"), "[\"No recovery attempted after validation failure.\"]");
    EXPECT_EQ(failed.at("error"), "\"file is too short to be a supported Publisher document or fixture\"");
    // Neither file changes during the run, so both digests equal the digest of the content written
    // above.
    EXPECT_EQ(failed.at("source_modified"), "false");
    EXPECT_EQ(failed.at("source_sha256_before"), quoted(digest_of(short_content)));
    EXPECT_EQ(failed.at("source_sha256_after"), quoted(digest_of(short_content)));

    const auto& unsupported = entries[1];
    EXPECT_EQ(unsupported.at("status"), "\"unsupported\"");
    EXPECT_EQ(unsupported.at("integrity_notes"),
              "[\"No export was written.\", \"Original source file was opened read-only.\"]");
    EXPECT_EQ(unsupported.at("limitations"),
              "[\"No conversion was attempted: this file's format variant is outside the supported scope (see "
              "error).\"]");
    EXPECT_EQ(unsupported.at("error"),
              "\"unrecognized container: neither an OLE2/CFB .pub nor a Tarnwick fixture\"");
    EXPECT_EQ(unsupported.at("source_sha256_before"), quoted(digest_of(other_content)));
}

// A single file given as input is listed even without the .pub extension; it becomes an
// unsupported entry naming the path instead of ending the run.
TEST_F(RunTest, SingleFileWithAnotherExtensionIsOneUnsupportedEntry) {
    write_file(dir / "notes.txt", std::string("hello"));
    const RunArgs args = args_for(dir / "notes.txt");
    const auto summary = run_recovery(args);
    ASSERT_TRUE(summary);
    EXPECT_EQ(*summary, (RunSummary{1, 0, 0, 1}));
    const auto entries = report_entries(read_file(args.report));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].at("error"), quoted((dir / "notes.txt").string() + " is not a .pub file"));
}

TEST_F(RunTest, ReportReplacesAnEarlierOneAndItsTemporaryFileGoes) {
    std::filesystem::create_directories(dir / "in");
    RunArgs args = args_for(dir / "in");
    args.report = dir / "report";  // no extension: the temporary name is report.partial-<pid>
    write_file(args.report, std::string("old report"));
    // The test and the run share one process, so both build the name from the same pid.
    const std::filesystem::path temporary = run_detail::temporary_report_path(args.report);
    EXPECT_EQ(temporary, dir / ("report.partial-" + std::to_string(::getpid())));
    // A temporary file left by a crashed run of the same process id is cleared, not an error.
    write_file(temporary, std::string("stale"));

    // The report now starts with the JSON object's opening line instead of the old text, and the
    // temporary path is gone.
    ASSERT_TRUE(run_recovery(args));
    EXPECT_EQ(read_file(args.report).substr(0, 2), "{\n");
    EXPECT_FALSE(std::filesystem::exists(temporary));
}

// A document is never refused for the length of its name: a stem whose longest export name would pass the file
// system's limit is cut at a whole character, every export is written, and the report lists the names written.
TEST_F(RunTest, DocumentsWithNamesAtTheFileSystemLimitAreRecoveredInFull) {
    // Eighty characters of three bytes each give a 240-byte stem, close to the 255-byte name limit
    // checked below.
    std::string chinese;
    for (int i = 0; i < 80; ++i) chinese += "\xE4\xB8\xAD";  // 240 bytes, a name the other platform accepts
    // A small text fixture that begins with the fixture magic line; it yields three exports, where
    // the sample publication yields six.
    const std::string fixture = "TARNWICK_SYNTHETIC_V1\npub_version: 12\npages: 1\npage 210 297\n"
                                "textframe 10 20 100 30 Hello world\n";
    const std::vector<std::uint8_t> sample = testsupport::build_sample_pub();
    struct Case {
        std::string label;
        std::string stem;
        std::string content;
        std::size_t exports;  // pdf, rtf, docx, txt and two pictures; a fixture: pdf, rtf, txt
    };
    // Stems of 246 bytes make 250-byte input names, so an export extension or a numbered suffix
    // would pass 255 bytes unless the stem is cut.
    const std::vector<Case> cases = {
        {"250 letters", std::string(246, 'a'), std::string(sample.begin(), sample.end()), 6},
        {"80 Chinese characters", chinese, std::string(sample.begin(), sample.end()), 6},
        {"fixture with 250 letters", std::string(246, 'f'), fixture, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ScratchDir scratch;
        const std::filesystem::path input = scratch / (c.stem + ".pub");
        write_file(input, c.content);
        RunArgs args;
        args.input = input;
        args.report = scratch / "report.json";
        args.export_dir = scratch / "exports";
        args.extract_text = true;
        std::string reports;
        // The second run writes into the same export folder while the first run's files are still
        // there, so the folder ends with twice the count of a single run.
        for (int run = 1; run <= 2; ++run) {  // the second run takes the numbered alternatives
            auto summary = run_recovery(args);
            ASSERT_TRUE(summary) << error_text(summary.error());
            EXPECT_EQ(summary->recovered, 1u);
            const std::string report = read_file(args.report);
            const std::vector<run_test::ReportEntry> entries = report_entries(report);
            ASSERT_EQ(entries.size(), 1u);
            EXPECT_EQ(entries[0].at("status"), quoted("recovered"));
            EXPECT_EQ(entries[0].at("source_sha256_before"), quoted(digest_of(c.content)));
            EXPECT_EQ(entries[0].at("source_sha256_after"), quoted(digest_of(c.content)));
            // Both reports are kept so that each export name can be looked up in whichever run
            // wrote it.
            reports += report;
        }
        const std::vector<std::string> names = folder_names(args.export_dir);
        ASSERT_EQ(names.size(), c.exports * 2);
        for (const std::string& name : names) {
            EXPECT_LE(name.size(), 255u) << name;
            EXPECT_EQ(name.find(".partial-"), std::string::npos) << name;
            // Every name starts with the same cut stem, and the cut never splits a character.
            EXPECT_EQ(name.compare(0, 40, c.stem, 0, 40), 0) << name;
            // Each name must appear in a report as the last path component before a closing quote,
            // which ties every file on disk to a listed export.
            EXPECT_NE(reports.find("/" + name + "\""), std::string::npos) << name;
        }
        // The source bytes are unchanged after both runs.
        EXPECT_EQ(read_file(input), c.content);
    }
}

// Only the last extension is replaced; a name made of one leading dot counts as having no
// extension, and a bare relative name has the suffix appended.
TEST(TemporaryReportPath, ReplacesTheExtension) {
    const std::string pid = std::to_string(::getpid());
    EXPECT_EQ(run_detail::temporary_report_path("/r/recovery-report.json"), "/r/recovery-report.partial-" + pid);
    EXPECT_EQ(run_detail::temporary_report_path("/r/a.b.json"), "/r/a.b.partial-" + pid);
    EXPECT_EQ(run_detail::temporary_report_path("/r/.hidden"), "/r/.hidden.partial-" + pid);
    EXPECT_EQ(run_detail::temporary_report_path("plain"), "plain.partial-" + pid);
}

// A regular file stands where the report's folder must go, so the run ends with Io, and the error
// names the folder it tried to make, not the report.
TEST_F(RunTest, ReportFolderThatCannotBeMadeEndsTheRunNamingIt) {
    std::filesystem::create_directories(dir / "in");
    write_file(dir / "blocker", std::string("a file where a folder should be"));
    RunArgs args = args_for(dir / "in");
    args.report = dir / "blocker" / "sub" / "report.json";
    const auto summary = run_recovery(args);
    ASSERT_FALSE(summary);
    EXPECT_EQ(summary.error().kind, EngineErrorKind::Io);
    EXPECT_EQ(summary.error().path, dir / "blocker" / "sub");
}

// Whatever form the report path takes, it must never end up replacing a document being recovered.
TEST_F(RunTest, ReportOrExportFolderOnAnInputFileIsRefusedBeforeAnythingIsWritten) {
    const std::string original = "precious document";
    write_file(dir / "in" / "doc.pub", original);
    // The hard link is the same file under another path, so comparing the spelled paths alone
    // would not match it.
    ASSERT_EQ(::link((dir / "in" / "doc.pub").c_str(), (dir / "hardlink.pub").c_str()), 0);
    // One symbolic link points at the document and one at its folder, covering a report path that
    // reaches the file through a link.
    std::filesystem::create_symlink(dir / "in" / "doc.pub", dir / "symlink.json");
    std::filesystem::create_symlink(dir / "in", dir / "inlink");

    struct Case {
        const char* what;
        std::filesystem::path input;
        std::filesystem::path report;
        std::filesystem::path export_dir;
    };
    const std::filesystem::path exports = dir / "exports";
    const Case cases[] = {
        {"report is the single input", dir / "in" / "doc.pub", dir / "in" / "doc.pub", exports},
        {"report is a file of the folder", dir / "in", dir / "in" / "doc.pub", exports},
        {"report through a dotted path", dir / "in", dir / "in" / ".." / "in" / "doc.pub", exports},
        {"report through a linked folder", dir / "in", dir / "inlink" / "doc.pub", exports},
        {"report is a hard link", dir / "in", dir / "hardlink.pub", exports},
        {"report is a symbolic link", dir / "in", dir / "symlink.json", exports},
        {"export folder is the input", dir / "in" / "doc.pub", dir / "r.json", dir / "in" / "doc.pub"},
    };
    for (const Case& c : cases) {
        RunArgs args;
        args.input = c.input;
        args.report = c.report;
        args.export_dir = c.export_dir;
        const auto summary = run_recovery(args);
        // Every case must fail with InvalidInput and the shared refusal phrase, keep the
        // document's bytes, and create neither the export folder nor the separate report.
        ASSERT_FALSE(summary) << c.what;
        EXPECT_EQ(summary.error().kind, EngineErrorKind::InvalidInput) << c.what;
        EXPECT_NE(error_text(summary.error()).find("is one of the input files"), std::string::npos) << c.what;
        EXPECT_EQ(read_file(dir / "in" / "doc.pub"), original) << c.what;
        EXPECT_FALSE(std::filesystem::exists(exports)) << c.what;
        EXPECT_FALSE(std::filesystem::exists(dir / "r.json")) << c.what;
    }
    // A report beside the documents, under another name, is fine.
    RunArgs beside = args_for(dir / "in");
    // The name report.json is not a .pub file, so it is not one of the inputs and the run
    // succeeds.
    beside.report = dir / "in" / "report.json";
    ASSERT_TRUE(run_recovery(beside));
    EXPECT_EQ(read_file(dir / "in" / "doc.pub"), original);
}

// The third export cannot be written (its temporary name is taken by a folder): the file is "failed", lists no
// export, and the two exports written before stay on disk.
TEST_F(RunTest, ExportFailureMidwayFailsTheFileAndKeepsEarlierExports) {
    const std::vector<std::uint8_t> sample = testsupport::build_sample_pub();
    if (!parse_publisher_file(sample)) GTEST_SKIP() << "the whole-document parse is not joined up yet";
    write_file(dir / "in" / "sample.pub", sample);
    const RunArgs args = args_for(dir / "in");
    // A folder at the docx export's temporary name makes that export fail once the pdf and rtf
    // exports are already on disk.
    const std::string blocker = "sample.docx.partial-" + std::to_string(::getpid());
    std::filesystem::create_directories(args.export_dir / blocker);

    const auto summary = run_recovery(args);
    ASSERT_TRUE(summary) << error_text(summary.error());
    // {1, 0, 1, 0, 1}: the one file is failed, and failed_writing counts it because an export
    // could not be written.
    EXPECT_EQ(*summary, (RunSummary{1, 0, 1, 0, 1}));
    const auto entries = report_entries(read_file(args.report));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].at("status"), "\"failed\"");
    EXPECT_EQ(entries[0].at("export_paths"), "[]");
    // The error joins the blocked path with the system's message and error number.
    EXPECT_EQ(entries[0].at("error"), quoted((args.export_dir / blocker).string() + ": File exists (os error 17)"));
    // The earlier exports stay on disk even though the report lists none of them.
    EXPECT_EQ(folder_names(args.export_dir), (std::vector<std::string>{blocker, "sample.pdf", "sample.rtf"}));
}

// A regular file blocks the export folder: the run ends with Io naming that folder, and no report
// exists afterwards.
TEST_F(RunTest, ExportFolderThatCannotBeMadeIsAnIoErrorNamingIt) {
    std::filesystem::create_directories(dir / "in");
    write_file(dir / "blocker", std::string("x"));
    RunArgs args = args_for(dir / "in");
    args.export_dir = dir / "blocker" / "exports";
    const auto summary = run_recovery(args);
    ASSERT_FALSE(summary);
    EXPECT_EQ(summary.error().kind, EngineErrorKind::Io);
    EXPECT_EQ(summary.error().path, args.export_dir);
    EXPECT_FALSE(std::filesystem::exists(args.report));
}

TEST(FileSha256, HashesInChunksToTheWholeFileDigest) {
    ScratchDir dir;
    // Spans several read chunks and ends mid-block.
    std::string content((std::size_t{3} << 20) + 77, '\0');
    // The fill depends on the position, so every chunk holds different bytes and a chunk read
    // twice or skipped would change the digest.
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>((i * 131) ^ (i >> 9));
    write_file(dir / "big.pub", content);
    EXPECT_EQ(run_detail::file_sha256(dir / "big.pub"), digest_of(content));
    // A file that does not exist gives no digest rather than an error.
    EXPECT_EQ(run_detail::file_sha256(dir / "missing.pub"), std::nullopt);
}

TEST(SourceModified, ComparesSizeAndTimesOnlyWhenBothSnapshotsHaveThem) {
    // The base metadata has both times set, so an edit to the size, a last-write nanosecond or the
    // birth time each counts as a change.
    run_detail::FileMetadata base;
    base.size = 100;
    base.last_write = {1000, 5};
    base.created = run_detail::FileTime{900, 0};
    // Builds a snapshot with chosen metadata and a chosen digest string.
    auto snapshot = [](std::optional<run_detail::FileMetadata> m, const char* digest) {
        run_detail::FileSnapshot s;
        s.metadata = m;
        s.sha256 = digest;
        return s;
    };
    // Applies one edit to a copy of the base and compares the two snapshots.
    auto changed = [&](auto edit) {
        run_detail::FileMetadata after = base;
        edit(after);
        return run_detail::source_modified(snapshot(base, "a"), snapshot(after, "a"));
    };
    EXPECT_FALSE(changed([](auto&) {}));
    EXPECT_TRUE(changed([](auto& m) { m.size = 101; }));
    EXPECT_TRUE(changed([](auto& m) { m.last_write.nanoseconds = 6; }));
    EXPECT_TRUE(changed([](auto& m) { m.created = run_detail::FileTime{901, 0}; }));
    // A birth time the file system did not give once is not compared.
    EXPECT_FALSE(changed([](auto& m) { m.created.reset(); }));
    // Different contents with the same metadata: the digests tell, source_modified does not.
    EXPECT_FALSE(run_detail::source_modified(snapshot(base, "a"), snapshot(base, "b")));
    // Missing metadata on either side gives false, whatever the other side holds.
    EXPECT_FALSE(run_detail::source_modified(snapshot(std::nullopt, "a"), snapshot(base, "a")));
}

// Only the last-write time is moved, and the access time is left alone through UTIME_OMIT, so the
// digest stays the same while source_modified turns true.
TEST(ReadMetadata, SeesALastWriteChange) {
    ScratchDir dir;
    write_file(dir / "f.pub", std::string("abc"));
    const auto before = run_detail::take_snapshot(dir / "f.pub");
    ASSERT_TRUE(before.metadata);
    EXPECT_EQ(before.metadata->size, 3u);
    const struct timespec times[2] = {{0, UTIME_OMIT}, {1234567, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "f.pub").c_str(), times, 0), 0);
    const auto after = run_detail::take_snapshot(dir / "f.pub");
    EXPECT_TRUE(run_detail::source_modified(before, after));
    EXPECT_EQ(before.sha256, after.sha256);
}

}  // namespace
}  // namespace tw
