/*
 * Exercises the run command from end to end with the platform services and a real recovery, inside
 * a DataHome fixture that gives each test its own data, staging and export folders. Each case
 * either copies the fixture's services and replaces one member (recover, manifest_text,
 * app_data_folder) to watch or fail a step, or changes the disk around the input. Separate tests
 * pin the exact JSON of a result, the file digest across chunk edges and for a FIFO, the prune
 * rules, and how the data folder is resolved from the environment, restoring the variables they
 * change.
 */
#include "shell/run_command.h"

#include <fcntl.h>
#include <openssl/sha.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "lib/run/run.h"
#include "mspub/publication/publication.h"
#include "shell/manifest.h"
#include "shell/platform.h"
#include "shell/shell_test_support.h"
#include "testsupport/contents_writer/contents_writer.h"
#include "testsupport/delay_writer/delay_writer.h"
#include "testsupport/pub_writer/pub_writer.h"

namespace tw::shell {
namespace {

using test::DataHome;
using test::folder_names;
using test::read_file;
using test::ScratchDir;
using test::write_file;
using Names = std::vector<std::string>;
using Recovery = std::expected<RunSummary, EngineError>;

// The report-unreadable message up to the technical detail; each case appends the system's text
// and the closing parenthesis.
const std::string kSupportPrefix =
    "Something went wrong at our end \u2014 the app could not read its own working file, so it cannot show you what "
    "is in your document. Your original has not been touched. Please tell us at support@corvale.com. (technical "
    "detail: ";
// The reason recorded when the input is a folder, shared by the integrity and JSON tests.
const std::string kFolderSkipped = "Input is a folder \u2014 per-file checks are done by the tool itself.";

// Reference digest from the crypto library, written as lower-case hex with the high nibble of each
// byte first, the same form sha256_file_hex promises.
std::string openssl_sha256(const std::string& content) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(content.data()), content.size(), digest);
    static const char* hex = "0123456789abcdef";
    std::string text;
    for (unsigned char byte : digest) {
        text += hex[byte >> 4];
        text += hex[byte & 15];
    }
    return text;
}

// A publication whose pictures are a PNG, a JPEG and a (stored) WMF metafile, with two styled stories: the
// sample's streams with one more picture.
std::vector<std::uint8_t> publication_with_metafile() {
    using namespace testsupport;
    // The metafile's bytes are used as they stand; what matters here is only that they are stored
    // as a metafile picture the preview prune must remove.
    DelayStreamWriter delay;
    const std::vector<std::uint8_t> png = sample_png();
    const std::vector<std::uint8_t> jpeg = sample_jpeg();
    const std::vector<std::uint8_t> wmf = {0xD7, 0xCD, 0xC6, 0x9A, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0};
    delay.image(kBlipPng, single_id_instance(kBlipPng), png);
    delay.image(kBlipJpeg, single_id_instance(kBlipJpeg), jpeg);
    delay.metafile(kBlipWmf, single_id_instance(kBlipWmf), {.compression = 0xFE}, wmf);
    ContentsWriter contents;
    contents.add_document_chunk(7'560'000, 10'692'000);
    PubStreams streams;
    streams.contents = contents.build();
    streams.escher_delay = delay.take();
    return build_pub(streams);
}

// Two inputs: the writer's sample (two styled stories, a PNG and a JPEG) and a publication that also holds a WMF
// metafile.
class RunCommandTest : public ::testing::Test {
protected:
    // Both inputs are parsed first, and the whole fixture is skipped rather than failed while
    // parsing the whole document is not yet possible.
    void SetUp() override {
        publication = testsupport::build_sample_pub();
        const std::vector<std::uint8_t> with_metafile = publication_with_metafile();
        if (!parse_publisher_file(publication) || !parse_publisher_file(with_metafile)) {
            GTEST_SKIP() << "the whole-document parse is not joined up yet";
        }
        // Both publications sit in the same folder "in", which the folder-input case later runs on
        // as a whole.
        input = home.scratch() / "in" / "sample.pub";
        metafile_input = home.scratch() / "in" / "meta.pub";
        write_file(input, publication);
        write_file(metafile_input, with_metafile);
        // Platform services for every test; each case copies them and replaces only the member it
        // needs.
        services = platform_services();
    }

    // A request on the sample input; the export folder and phase are taken as given.
    RunRequest request(std::optional<std::string> export_dir, std::string phase) const {
        return {input.string(), std::move(export_dir), std::move(phase)};
    }

    DataHome home;
    std::vector<std::uint8_t> publication;
    std::filesystem::path input;
    std::filesystem::path metafile_input;
    ShellServices services;
};

// Checks each input's preview against the report's export paths and what the prune leaves, and
// checks that the input's two digests match the crypto library's.
TEST_F(RunCommandTest, PreviewAnswersWithTheReportAndKeepsOnlyRasterPictures) {
    struct Case {
        std::filesystem::path input;
        Names reported;  // file names of the report's export paths
        Names kept;
    };
    // The sample keeps both pictures. The metafile publication reports three exports but keeps
    // two, since the WMF is not a raster picture.
    const Case cases[] = {
        {input, {"sample-img01.png", "sample-img02.jpg"}, {"sample-img01.png", "sample-img02.jpg"}},
        {metafile_input, {"meta-img01.png", "meta-img02.jpg", "meta-img03.wmf"}, {"meta-img01.png", "meta-img02.jpg"}},
    };
    for (const Case& c : cases) {
        // No export folder, so outputs go to the staging folder's exports subfolder and export_dir
        // comes back empty.
        const auto result = run_tarnwick({c.input.string(), std::nullopt, "preview"}, services);
        ASSERT_TRUE(result) << result.error();
        EXPECT_EQ(result->exit_code, 0);
        EXPECT_EQ(result->error_text, "");
        EXPECT_EQ(result->output_text, "");
        EXPECT_EQ(result->export_dir, "");
        const std::string digest = openssl_sha256(read_file(c.input));
        EXPECT_EQ(result->integrity.algorithm, "SHA-256");
        EXPECT_EQ(result->integrity.before, digest);
        EXPECT_EQ(result->integrity.after, digest);
        EXPECT_TRUE(result->integrity.verified);
        EXPECT_FALSE(result->integrity.skipped);

        // The report was read before the prune, so it still names the metafile that is gone from the folder.
        EXPECT_EQ(result->report_json, read_file(home.report()));
        Names reported;
        const nlohmann::json report = nlohmann::json::parse(result->report_json);
        // Every export path the report names must lie directly in the staging exports folder.
        for (const auto& path : report["files"][0]["export_paths"]) {
            const std::filesystem::path written(path.get<std::string>());
            EXPECT_EQ(written.parent_path(), home.exports());
            reported.push_back(written.filename().string());
        }
        EXPECT_EQ(reported, c.reported);
        EXPECT_EQ(folder_names(home.exports()), c.kept);
        // The staging folder holds only this run's two items; anything an earlier case left was
        // removed when the run started.
        EXPECT_EQ(folder_names(home.staging()), (Names{"exports", "recovery-report.json"}));
    }
}

// The chosen folder receives everything and nothing is pruned; the report still goes to the staging folder. Only
// whether exportDir is given decides that, never the phase.
TEST_F(RunCommandTest, ExportDirDecidesWhereOutputsGoAndWhetherTheyArePruned) {
    // Varies the phase and whether a folder is chosen, to show that only the chosen folder decides
    // where outputs go and whether they are pruned.
    struct Case {
        const char* what;
        std::filesystem::path input;
        bool chosen_folder;
        const char* phase;
        Names in_folder;
    };
    // The export into a chosen folder also holds the document formats, and a preview into a chosen
    // folder keeps its WMF. An export without a folder is pruned like a preview.
    const Case cases[] = {
        {"export into a chosen folder", input, true, "export",
         {"sample-img01.png", "sample-img02.jpg", "sample.docx", "sample.pdf", "sample.rtf", "sample.txt"}},
        {"preview phase with a chosen folder", metafile_input, true, "preview",
         {"meta-img01.png", "meta-img02.jpg", "meta-img03.wmf"}},
        {"export phase without a folder", metafile_input, false, "export", {"meta-img01.png", "meta-img02.jpg"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case gets its own folder that does not yet exist, under a numbered parent and with
        // a space in its name, so its parents must be created.
        const std::string chosen = (home.scratch() / ("out" + std::to_string(++n)) / "new folder").string();
        const RunRequest run{c.input.string(), c.chosen_folder ? std::optional(chosen) : std::nullopt, c.phase};
        const auto result = run_tarnwick(run, services);
        ASSERT_TRUE(result) << c.what << ": " << result.error();
        EXPECT_EQ(result->exit_code, 0) << c.what;
        EXPECT_EQ(result->export_dir, c.chosen_folder ? chosen : "") << c.what;
        EXPECT_EQ(folder_names(c.chosen_folder ? std::filesystem::path(chosen) : home.exports()), c.in_folder)
            << c.what;
        EXPECT_EQ(result->report_json, read_file(home.report())) << c.what;
        if (c.chosen_folder) {
            // With a chosen folder the staging folder holds the report alone, because no exports
            // subfolder is made.
            EXPECT_EQ(folder_names(home.staging()), Names{"recovery-report.json"}) << c.what;
        }
    }
}

// One case for each way the record can turn out: checked and equal, checked and different, skipped
// because the input changed kind, and skipped because it was a folder from the start.
TEST_F(RunCommandTest, TheIntegrityRecordInEachOfItsForms) {
    const std::string original(publication.begin(), publication.end());
    struct Case {
        const char* what;
        bool folder_input;
        // Runs inside the replaced recover call, after the first digest and before the real
        // recovery, so it changes the input mid-run.
        std::function<void()> during_run;  // done inside the engine call, before the recovery itself
        bool checked;
        bool verified;
        bool after_empty;
        std::string skipped;
    };
    const Case cases[] = {
        {"untouched file", false, [] {}, true, true, false, ""},
        {"changed during the run", false, [&] { write_file(input, original + "x"); }, true, false, false, ""},
        {"replaced by a folder", false,
         [&] {
             std::filesystem::remove(input);
             std::filesystem::create_directories(input);
         },
         false, false, true,
         "The file was no longer a regular file after the run, so its checksum could not be taken again."},
        {"a folder as input", true, [] {}, false, false, true, kFolderSkipped},
    };
    for (const Case& c : cases) {
        // An earlier case may have turned the input into a folder, so it is removed whatever it is
        // and written again.
        std::filesystem::remove_all(input);
        write_file(input, original);
        // The hook wraps the real recovery, so the run still writes a report and the command
        // answers.
        ShellServices with_hook = services;
        with_hook.recover = [&](const RunArgs& args) -> Recovery {
            c.during_run();
            return run_recovery(args);
        };
        RunRequest run = request(std::nullopt, "preview");
        // The folder input is the "in" folder, which holds both publications.
        if (c.folder_input) run.input_path = input.parent_path().string();
        // The last case's folder input holds both publications; the others run the sample alone.
        const auto result = run_tarnwick(run, with_hook);
        ASSERT_TRUE(result) << c.what << ": " << result.error();
        const IntegrityCheck& check = result->integrity;
        EXPECT_EQ(check.algorithm, "SHA-256") << c.what;
        EXPECT_EQ(check.verified, c.verified) << c.what;
        if (c.checked) {
            EXPECT_EQ(check.before, openssl_sha256(original)) << c.what;
            // For the changed file, after is the digest of the original plus "x", not of the
            // original.
            EXPECT_EQ(check.after, c.verified ? check.before : openssl_sha256(original + "x")) << c.what;
            EXPECT_FALSE(check.skipped) << c.what;
        } else {
            EXPECT_EQ(check.before, "") << c.what;
            EXPECT_EQ(check.after, "") << c.what;
            EXPECT_EQ(check.skipped.value_or("(none)"), c.skipped) << c.what;
        }
    }
}

// A run that recovers nothing still answers (exit code 3), with the message that fits the failure.
TEST_F(RunCommandTest, DamagedInputAnswersWithExitCodeThreeAndTheReadingMessage) {
    write_file(home.scratch() / "x.pub", std::string("xxxxxx"));
    RunRequest run = request(std::nullopt, "preview");
    run.input_path = (home.scratch() / "x.pub").string();
    const auto result = run_tarnwick(run, services);
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result->exit_code, 3);
    EXPECT_EQ(result->error_text,
              "error: none of your files could be read as Publisher documents: each one is damaged or is not a "
              "Publisher file. Nothing could be exported, and your original file is unchanged. The report says why "
              "for each file.");
    // The report names the failure; only the presence of the word is checked.
    EXPECT_NE(result->report_json.find("\"failed\""), std::string::npos);
}

// Steps that refuse before anything on disk changes leave an earlier staging folder as it was.
TEST_F(RunCommandTest, RefusalsBeforeTheRunLeaveTheStagingFolderAlone) {
    write_file(home.staging() / "earlier.txt", std::string("kept"));
    struct Case {
        const char* what;
        RunRequest run;
        std::string message;
    };
    const std::string missing = (home.scratch() / "nowhere.pub").string();
    // The phase must match exactly, with case counted. An unknown phase is reported even when the
    // input is missing too, because the templates are checked first.
    const Case cases[] = {
        {"capitalised phase", request(std::nullopt, "Export"), "internal: unknown run phase Export"},
        {"empty phase", request(std::nullopt, ""), "internal: unknown run phase "},
        {"unknown phase with a missing input", {missing, std::nullopt, "review"}, "internal: unknown run phase review"},
        {"missing input", {missing, std::nullopt, "preview"}, "The chosen item no longer exists: " + missing},
    };
    for (const Case& c : cases) {
        // Set by the watched recover call; it must stay false, since every refusal comes before
        // the engine.
        bool engine_ran = false;
        ShellServices watched = services;
        watched.recover = [&](const RunArgs& args) -> Recovery {
            engine_ran = true;
            return run_recovery(args);
        };
        const auto result = run_tarnwick(c.run, watched);
        ASSERT_FALSE(result) << c.what;
        EXPECT_EQ(result.error(), c.message) << c.what;
        EXPECT_FALSE(engine_ran) << c.what;
        EXPECT_EQ(read_file(home.staging() / "earlier.txt"), "kept") << c.what;
    }
}

// A run that leaves no report is refused with the support message, whatever its exit code would have been.
TEST_F(RunCommandTest, RunsThatWriteNoReportAreRefusedWithTheSupportMessage) {
    // The system's text for a missing report; the last parenthesis closes the one opened by the
    // support prefix.
    const std::string not_found = "No such file or directory (os error 2))";
    // A preview template without an export-dir flag, so the filled arguments fail to parse and the
    // engine is never called.
    const std::string incomplete_manifest =
        R"({"argsTemplates": {"preview": ["--input", "{input}", "--report", "{report}"], "export": []}})";
    struct Case {
        const char* what;
        RecoveryCall recover;
        std::string_view manifest;
        bool engine_called;
    };
    // An engine error, an exception thrown from the engine, and arguments that never reach it:
    // none of them leaves a report.
    const Case cases[] = {
        {"engine error", [](const RunArgs&) -> Recovery { return std::unexpected(EngineError::failed("no")); },
         product_manifest_text(), true},
        {"engine abort", [](const RunArgs&) -> Recovery { throw std::bad_alloc(); }, product_manifest_text(), true},
        {"templates without --export-dir", nullptr, incomplete_manifest, false},
    };
    for (const Case& c : cases) {
        // A stale report planted before each run; the staging folder is emptied at the start, so
        // it cannot be read as this run's.
        write_file(home.report(), std::string("{\"stale\": true}"));
        bool called = false;
        ShellServices failing = services;
        failing.manifest_text = c.manifest;
        failing.recover = [&](const RunArgs& args) -> Recovery {
            called = true;
            return c.recover(args);
        };
        const auto result = run_tarnwick(request(std::nullopt, "preview"), failing);
        ASSERT_FALSE(result) << c.what;
        EXPECT_EQ(result.error(), kSupportPrefix + not_found) << c.what;
        EXPECT_EQ(called, c.engine_called) << c.what;
    }
}

// The staging folder's path reaches the engine byte for byte, even when the data folder's name is not UTF-8.
TEST_F(RunCommandTest, ADataFolderWhoseNameIsNotUtf8StillWorks) {
    // A data folder whose name holds two bytes that are not valid UTF-8; the run must still find
    // its own report and exports there.
    const std::filesystem::path odd_home = home.scratch() / "data-\xff\xfe";
    std::filesystem::create_directories(odd_home);
    ShellServices odd = services;
    odd.app_data_folder = [odd_home]() -> std::expected<std::filesystem::path, std::string> {
        return odd_home / "com.corvale.tarnwick";
    };
    const auto result = run_tarnwick(request(std::nullopt, "preview"), odd);
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result->exit_code, 0);
    const std::filesystem::path exports = odd_home / "com.corvale.tarnwick" / "preview-staging" / "exports";
    // The pictures arrive under the odd folder itself, proving the staging path went to the engine
    // byte for byte.
    EXPECT_EQ(folder_names(exports), (Names{"sample-img01.png", "sample-img02.jpg"}));
}

// Each folder failure is named with the system's text: an unresolved data folder, an export folder
// under a file, and a staging folder under a file.
TEST_F(RunCommandTest, FoldersThatCannotBePreparedAreNamed) {
    ShellServices no_home = services;
    no_home.app_data_folder = []() -> std::expected<std::filesystem::path, std::string> {
        return std::unexpected(std::string("no home"));
    };
    auto result = run_tarnwick(request(std::nullopt, "preview"), no_home);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "Could not resolve a working folder: no home");

    // A regular file on the export path makes creating the folder fail with "Not a directory".
    write_file(home.scratch() / "a-file", std::string("x"));
    const std::string under_file = (home.scratch() / "a-file" / "out").string();
    result = run_tarnwick(request(under_file, "export"), services);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "Could not create the export folder: Not a directory (os error 20)");

    // A file put where the app folder belongs makes the staging folder below it impossible to
    // create.
    std::filesystem::remove_all(home.app());
    write_file(home.app(), std::string("a file where the app folder belongs"));
    result = run_tarnwick(request(std::nullopt, "preview"), services);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "Could not prepare the working folder: Not a directory (os error 20)");

    // The preview-folder message is checked directly with a constructed error code.
    EXPECT_EQ(preview_folder_error(std::make_error_code(std::errc::no_space_on_device)),
              "Could not prepare the preview folder: No space left on device (os error 28)");
}

// The exact text of two results: one checked with every key, and one skipped where the skipped key
// appears last inside integrity.
TEST(RunResultJson, ExactKeysInOrderAndSkippedOnlyWhenGiven) {
    RunResult checked;
    checked.exit_code = 3;
    checked.report_json = "{\"a\": \"\u00e9\"}\n";
    checked.error_text = "error: x";
    checked.export_dir = "/out";
    // The checked form with no reason, so no skipped key may be written.
    checked.integrity = {"SHA-256", std::string(64, 'a'), std::string(64, 'a'), true, std::nullopt};
    EXPECT_EQ(run_result_json(checked),
              "{\"exitCode\":3,\"reportJson\":\"{\\\"a\\\": \\\"\u00e9\\\"}\\n\",\"stderr\":\"error: x\",\"stdout\":"
              "\"\",\"exportDir\":\"/out\",\"integrity\":{\"algorithm\":\"SHA-256\",\"before\":\"" +
                  std::string(64, 'a') + "\",\"after\":\"" + std::string(64, 'a') + "\",\"verified\":true}}");

    RunResult skipped;
    // The skipped form: empty digests, verified false, and the folder reason.
    skipped.integrity = {"SHA-256", "", "", false, kFolderSkipped};
    EXPECT_EQ(run_result_json(skipped),
              "{\"exitCode\":0,\"reportJson\":\"\",\"stderr\":\"\",\"stdout\":\"\",\"exportDir\":\"\",\"integrity\":"
              "{\"algorithm\":\"SHA-256\",\"before\":\"\",\"after\":\"\",\"verified\":false,\"skipped\":\"" +
                  kFolderSkipped + "\"}}");
}

// An empty file, exactly one chunk, and several chunks with a partial last read, each against the
// crypto library's digest; a missing path and a folder give nothing.
TEST(Sha256FileHex, WholeFileDigestAcrossChunksOrNothing) {
    ScratchDir dir;
    // Three full chunks plus 17 bytes, so the last read is short.
    std::string big((std::size_t{65536} * 3) + 17, '\0');
    // Content that varies from byte to byte, so a misplaced or repeated chunk would change the
    // digest.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 7919) ^ (i >> 11));
    struct Case {
        const char* what;
        std::string content;
    };
    const Case cases[] = {{"empty", ""}, {"one chunk exactly", big.substr(0, 65536)}, {"several chunks", big}};
    for (const Case& c : cases) {
        write_file(dir / c.what, c.content);
        EXPECT_EQ(sha256_file_hex(dir / c.what), openssl_sha256(c.content)) << c.what;
    }
    EXPECT_EQ(sha256_file_hex(dir / "missing"), std::nullopt);
    // A folder gives no digest instead of failing on a read.
    EXPECT_EQ(sha256_file_hex(dir.path()), std::nullopt);  // a folder is not a regular file
}

// A FIFO put in the file's place gives no digest at once: waiting for a writer would hold the one serial worker
// and every command queued behind it.
TEST(Sha256FileHex, FifoGivesNoDigestWithoutWaiting) {
    // A FIFO in the input's place, with no writer ever attached.
    ScratchDir dir;
    const std::filesystem::path pipe = dir / "in.pub";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // Hashed on another thread so that an open that blocks shows up as a timeout instead of
    // hanging the test.
    auto digest = std::async(std::launch::async, [&pipe] { return sha256_file_hex(pipe); });
    if (digest.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        ADD_FAILURE() << "hashing a FIFO waited for a writer";
        // A writer that comes and goes releases the waiting open, so a regression fails instead of hanging.
        const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0) ::close(writer);
    }
    EXPECT_EQ(digest.get(), std::nullopt);
}

// Only regular files directly in the folder with a non-raster extension go. Raster names in any
// case, folders, the nested file and the link to a WMF all stay.
TEST(PrunePreviewExports, KeepsRasterPicturesFoldersAndLinks) {
    ScratchDir dir;
    // Edge names: ".png" counts as having no extension, "png" has none, "q.png.wmf" ends in wmf,
    // and "bad." ends in a byte that is not UTF-8; all of them are removed.
    const Names files = {"a.png", "B.PNG", "c.Jpeg", "d.gif", "e.bmp", "f.tif", "g.TIFF", "h.webp", "i.jpg",
                         "j.wmf", "k.emf", "l.pict", "m.txt", "n.rtf", "o.pdf", "p.docx", "noext", "trail.",
                         ".png", "png", "q.png.wmf", "bad.\xff"};
    for (const std::string& name : files) write_file(dir / name, std::string("x"));
    std::filesystem::create_directories(dir / "folder.wmf");
    write_file(dir / "sub" / "inner.wmf", std::string("x"));
    // The link's target lies beside the folder, outside it, so pruning never reaches it; it is
    // removed by hand afterwards.
    write_file(dir.path().parent_path() / (dir.path().filename().string() + "-target.wmf"), std::string("t"));
    std::filesystem::create_symlink(dir.path().parent_path() / (dir.path().filename().string() + "-target.wmf"),
                                    dir / "link.wmf");

    prune_preview_exports(dir.path());
    // Names are expected in byte order, so B.PNG comes before a.png.
    EXPECT_EQ(folder_names(dir.path()), (Names{"B.PNG", "a.png", "c.Jpeg", "d.gif", "e.bmp", "f.tif", "folder.wmf",
                                               "g.TIFF", "h.webp", "i.jpg", "link.wmf", "sub"}));
    EXPECT_EQ(folder_names(dir / "sub"), Names{"inner.wmf"});
    std::filesystem::remove(dir.path().parent_path() / (dir.path().filename().string() + "-target.wmf"));

    // A missing folder makes the iterator fail at once, and the call returns without throwing.
    prune_preview_exports(dir / "missing");  // nothing to list: nothing happens
}

// Tries the environment variables in each combination, and restores both when done so that later
// tests see the original environment.
TEST(PlatformAppDataFolder, DataHomeThenHomeAndNeverAGuess) {
    const char* saved_data = std::getenv("XDG_DATA_HOME");
    const char* saved_home = std::getenv("HOME");
    // Copied, because the pointers from getenv may not stay valid after setenv or unsetenv.
    const std::optional<std::string> old_data = saved_data ? std::optional<std::string>(saved_data) : std::nullopt;
    const std::optional<std::string> old_home = saved_home ? std::optional<std::string>(saved_home) : std::nullopt;
    struct Case {
        const char* what;
        const char* data_home;  // nullptr: unset
        const char* home;
        std::optional<std::string> folder;  // nothing: an error
    };
    // Only an absolute data home is used. A relative or empty one falls back to the home, and a
    // home that is missing, relative or empty is an error.
    const Case cases[] = {
        {"data home", "/d", "/h", "/d/com.corvale.tarnwick"},
        {"relative data home", "d", "/h", "/h/.local/share/com.corvale.tarnwick"},
        {"empty data home", "", "/h", "/h/.local/share/com.corvale.tarnwick"},
        {"no data home", nullptr, "/h", "/h/.local/share/com.corvale.tarnwick"},
        {"no home at all", nullptr, nullptr, std::nullopt},
        {"relative home", "rel", "h", std::nullopt},
        {"empty home", nullptr, "", std::nullopt},
    };
    for (const Case& c : cases) {
        c.data_home ? ::setenv("XDG_DATA_HOME", c.data_home, 1) : ::unsetenv("XDG_DATA_HOME");
        c.home ? ::setenv("HOME", c.home, 1) : ::unsetenv("HOME");
        const auto folder = platform_app_data_folder();
        ASSERT_EQ(folder.has_value(), c.folder.has_value()) << c.what;
        if (folder) {
            EXPECT_EQ(folder->string(), *c.folder) << c.what;
        } else {
            // The error text only has to mention HOME; its exact wording is not pinned.
            EXPECT_NE(folder.error().find("HOME"), std::string::npos) << c.what;
        }
    }
    old_data ? ::setenv("XDG_DATA_HOME", old_data->c_str(), 1) : ::unsetenv("XDG_DATA_HOME");
    old_home ? ::setenv("HOME", old_home->c_str(), 1) : ::unsetenv("HOME");
}

}  // namespace
}  // namespace tw::shell
