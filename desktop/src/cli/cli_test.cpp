/*
 * Checks the command-line mode's pieces in-process: the flag grammar, exact detection of the
 * switch, the mapping of each run outcome to an exit code and message, the guard that turns any
 * escaping exception into Panicked, and run_cli printing usage before it ever calls the engine.
 * Each table-driven test uses the row's "what" text or message to label failures.
 */
#include "cli/cli.h"

#include <gtest/gtest.h>

#include <new>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace tw {
namespace {

using Args = std::vector<std::string>;

TEST(ParseRunFlags, CasesOfTheFlagGrammar) {
    struct Case {
        const char* what;
        Args args;
        bool parses;
        RunArgs expected;
    };
    // Builds the expected RunArgs for a row from its three paths and two flags.
    auto run = [](const char* input, const char* report, const char* export_dir, bool text, bool preview) {
        RunArgs r;
        r.input = input;
        r.report = report;
        r.export_dir = export_dir;
        r.extract_text = text;
        r.preview = preview;
        return r;
    };
    // "a flag-like value is a value": --input takes "--preview" as its path, so preview stays
    // false. "joined with = is ignored": "--input=a" is not the flag, and only the later "--input
    // a" counts. "flags are case-sensitive": --INPUT is ignored, so the input path is missing and
    // nothing parses.
    const Case cases[] = {
        {"all three paths", {"--tarnwick-run", "--input", "a", "--report", "r", "--export-dir", "e"}, true,
         run("a", "r", "e", false, false)},
        {"switch last and both flags", {"--input", "a", "--report", "r", "--export-dir", "e", "--extract-text",
                                        "--preview", "--tarnwick-run"}, true, run("a", "r", "e", true, true)},
        {"a later value replaces", {"--input", "a", "--input", "b", "--report", "r", "--export-dir", "e"}, true,
         run("b", "r", "e", false, false)},
        {"a trailing path flag clears its value", {"--input", "a", "--report", "r", "--export-dir", "e", "--input"},
         false, {}},
        {"a flag-like value is a value", {"--input", "--preview", "--report", "r", "--export-dir", "e"}, true,
         run("--preview", "r", "e", false, false)},
        {"an empty value is present", {"--input", "", "--report", "r", "--export-dir", "e"}, true,
         run("", "r", "e", false, false)},
        {"joined with = is ignored", {"--input=a", "--input", "a", "--report", "r", "--export-dir", "e", "--x=1"},
         true, run("a", "r", "e", false, false)},
        {"flags are case-sensitive", {"--INPUT", "a", "--report", "r", "--export-dir", "e", "--Preview"}, false, {}},
        {"missing export folder", {"--input", "a", "--report", "r"}, false, {}},
        {"nothing at all", {}, false, {}},
    };
    for (const Case& c : cases) {
        const auto parsed = parse_run_flags(c.args);
        // ASSERT stops the test at the first row whose parse result differs, and rows that should
        // not parse skip the field checks.
        ASSERT_EQ(parsed.has_value(), c.parses) << c.what;
        if (!parsed) continue;
        EXPECT_EQ(parsed->input, c.expected.input) << c.what;
        EXPECT_EQ(parsed->report, c.expected.report) << c.what;
        EXPECT_EQ(parsed->export_dir, c.expected.export_dir) << c.what;
        EXPECT_EQ(parsed->extract_text, c.expected.extract_text) << c.what;
        EXPECT_EQ(parsed->preview, c.expected.preview) << c.what;
    }
}

// The match is exact: a "=1" suffix or capitals make it not the switch, and an empty list is never
// it.
TEST(IsCliInvocation, ExactSwitchAnywhere) {
    EXPECT_TRUE(is_cli_invocation(Args{"--input", "a", "--tarnwick-run"}));
    EXPECT_FALSE(is_cli_invocation(Args{"--TARNWICK-RUN"}));
    EXPECT_FALSE(is_cli_invocation(Args{"--tarnwick-run=1"}));
    EXPECT_FALSE(is_cli_invocation(Args{}));
}

// The messages have no trailing newline; the newline seen on standard error in the binary test is
// added outside map_run_outcome.
TEST(MapRunOutcome, CodesAndMessages) {
    const std::string no_files =
        "error: there were no files to work on, so nothing was written. Check the folder you picked actually holds "
        ".pub files.";
    const std::string none_saved =
        "error: none of your files could be saved in full, so the export did not complete. If you chose a USB stick, "
        "a network drive or a protected folder, it may be read-only, or the disk may be full: please try a folder on "
        "your own computer's drive. Your original file is unchanged.";
    const std::string none_readable =
        "error: none of your files could be read as Publisher documents: each one is damaged or is not a Publisher "
        "file. Nothing could be exported, and your original file is unchanged. The report says why for each file.";
    const std::string nothing =
        "error: nothing could be recovered: none of the files could be read as Publisher documents in this release. "
        "Nothing was written, and your original file is unchanged. The report saved beside the export says what "
        "happened to each file.";
    struct Case {
        RunOutcome outcome;
        std::int32_t code;
        std::string message;
    };
    // Only the first completed row maps to 0. The all-zero summary gives the no-files text, and
    // both five-count rows give the drive advice. An engine failure maps to 1, with "error: "
    // before the engine's own message; an io error reads as the path, the system's text and the os
    // error number. Panicked maps to 101 with a message that has no "error: " prefix.
    const Case cases[] = {
        {RunOutcome::completed({3, 1, 1, 1}), 0, ""},
        {RunOutcome::completed({0, 0, 0, 0}), 3, no_files},
        // Drive advice only when an export could not be written; damaged or foreign files are named as such.
        {RunOutcome::completed({2, 0, 1, 1, 1}), 3, none_saved},
        {RunOutcome::completed({3, 0, 2, 1, 1}), 3, none_saved},
        {RunOutcome::completed({2, 0, 1, 1}), 3, none_readable},
        {RunOutcome::completed({1, 0, 1, 0}), 3, none_readable},
        {RunOutcome::completed({2, 0, 0, 2}), 3, nothing},
        // The unsupported count is never consulted, even when it does not add up.
        {RunOutcome::completed({1, 0, 0, 0}), 3, nothing},
        {RunOutcome::engine_failed(EngineError::invalid_input("/dev/null is neither a file nor a directory")), 1,
         "error: /dev/null is neither a file nor a directory"},
        {RunOutcome::engine_failed(EngineError::io("/no/such", 2)), 1,
         "error: /no/such: No such file or directory (os error 2)"},
        {RunOutcome::panicked(), 101,
         "That file defeated the recovery engine. Your original is untouched, and nothing was written."},
    };
    for (const Case& c : cases) {
        const RunExit exit = map_run_outcome(c.outcome);
        EXPECT_EQ(exit.code, c.code) << c.message;
        EXPECT_EQ(exit.message, c.message);
    }
}

TEST(RunGuarded, AnyExceptionOutOfTheEngineIsPanicked) {
    // A default RunArgs is enough because every stub ignores its argument.
    const RunArgs args;
    // A standard allocation failure, another standard exception and a thrown int: the guard must
    // catch all of them, not only std::exception.
    const RecoveryCall throwers[] = {
        [](const RunArgs&) -> std::expected<RunSummary, EngineError> { throw std::bad_alloc(); },
        [](const RunArgs&) -> std::expected<RunSummary, EngineError> { throw std::runtime_error("boom"); },
        [](const RunArgs&) -> std::expected<RunSummary, EngineError> { throw 42; },
    };
    for (const auto& thrower : throwers) EXPECT_EQ(run_guarded(args, thrower).kind, RunOutcome::Kind::Panicked);

    // A returned summary passes through unchanged as Completed, and a returned error becomes
    // EngineFailed carrying that error.
    const RunOutcome completed =
        run_guarded(args, [](const RunArgs&) -> std::expected<RunSummary, EngineError> { return RunSummary{1, 1, 0, 0}; });
    EXPECT_EQ(completed.kind, RunOutcome::Kind::Completed);
    EXPECT_EQ(completed.summary, (RunSummary{1, 1, 0, 0}));

    const RunOutcome failed = run_guarded(
        args, [](const RunArgs&) -> std::expected<RunSummary, EngineError> {
            return std::unexpected(EngineError::failed("x"));
        });
    EXPECT_EQ(failed.kind, RunOutcome::Kind::EngineFailed);
    ASSERT_TRUE(failed.error);
    EXPECT_EQ(failed.error->message, "x");
}

TEST(RunCli, UsageWhenAPathIsMissingAndTheEngineIsNotCalled) {
    std::ostringstream err;
    // Without --export-dir the parse fails, giving code 2 and the usage line. Because the input
    // does not exist, an engine call would have produced an io error with code 1 instead, so the
    // usage result shows the engine was not called.
    EXPECT_EQ(run_cli(Args{"--tarnwick-run", "--input", "/nonexistent", "--report", "r"}, err), 2);
    EXPECT_EQ(err.str(),
              "usage: tarnwick-gui --tarnwick-run --input <path> --report <path> --export-dir <path> "
              "[--extract-text] [--preview]\n");
}

}  // namespace
}  // namespace tw
