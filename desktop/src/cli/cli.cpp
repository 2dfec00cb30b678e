/*
 * Command-line entry for a recovery run. run_cli parses the flags into RunArgs, runs the recovery
 * engine behind a catch-all guard, and maps the outcome to an exit code plus an optional message
 * on the error stream. RunOutcome carries one of three results: a completed run with its summary,
 * an engine error, or a caught exception. The exit codes are 0 when at least one file was
 * recovered, 3 when none was, 1 for an engine error, 2 for unusable flags and 101 for an
 * exception.
 */
#include "cli/cli.h"

#include <exception>
#include <iostream>
#include <utility>

#include "cli/cli_texts.h"

namespace tw {

namespace t = cli_texts;

RunOutcome RunOutcome::completed(RunSummary summary) {
    RunOutcome outcome;
    outcome.kind = Kind::Completed;
    outcome.summary = summary;
    return outcome;
}

RunOutcome RunOutcome::engine_failed(EngineError error) {
    RunOutcome outcome;
    outcome.kind = Kind::EngineFailed;
    outcome.error = std::move(error);
    return outcome;
}

RunOutcome RunOutcome::panicked() { return RunOutcome{}; }

// Returns true as soon as any argument equals the run switch, wherever it stands; no other
// argument is looked at here.
bool is_cli_invocation(std::span<const std::string> args) {
    for (const std::string& arg : args) {
        if (arg == t::kRunSwitch) return true;
    }
    return false;
}

std::optional<RunArgs> parse_run_flags(std::span<const std::string> args) {
    std::optional<std::string> input;
    std::optional<std::string> report;
    std::optional<std::string> export_dir;
    bool extract_text = false;
    bool preview = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        std::optional<std::string>* target = nullptr;
        // Only these three flags take a value; preview and extract-text are bare switches, and
        // unrecognised arguments are skipped. When a value flag repeats, the last value given
        // wins.
        if (arg == t::kInput) target = &input;
        if (arg == t::kReport) target = &report;
        if (arg == t::kExportDir) target = &export_dir;
        if (target != nullptr) {
            // Whatever follows is the value, even when it looks like a flag; a flag with nothing after it
            // leaves its path unset, even if an earlier occurrence had set it.
            if (i + 1 < args.size()) {
                *target = args[++i];
            } else {
                target->reset();
            }
        } else if (arg == t::kPreview) {
            preview = true;
        } else if (arg == t::kExtractText) {
            extract_text = true;
        }
    }
    // All three paths are required. An empty string given after a flag still counts as given.
    if (!input || !report || !export_dir) return std::nullopt;
    RunArgs run;
    run.input = *input;
    run.report = *report;
    run.export_dir = *export_dir;
    run.extract_text = extract_text;
    run.preview = preview;
    return run;
}

// The engine comes in as a parameter; the one-argument form below passes run_recovery.
RunOutcome run_guarded(const RunArgs& args, const RecoveryCall& recover) {
    try {
        auto result = recover(args);
        if (result) return RunOutcome::completed(*result);
        return RunOutcome::engine_failed(std::move(result.error()));
    } catch (...) {
        // Whatever the engine threw (std::bad_alloc included) is dropped: the caller reports the abort alone.
        return RunOutcome::panicked();
    }
}

RunOutcome run_guarded(const RunArgs& args) { return run_guarded(args, run_recovery); }

RunExit map_run_outcome(RunOutcome outcome) {
    auto error = [](std::string_view text) { return std::string(t::kErrorPrefix) + std::string(text); };
    switch (outcome.kind) {
        case RunOutcome::Kind::Completed: {
            const RunSummary& s = outcome.summary;
            // Order matters here: any recovered file makes the run a success, even if others
            // failed. Only when nothing was recovered do the totals choose the message; for
            // example, total 5, recovered 0, failed 2, failed_writing 1 gives code 3 with
            // kNoneSaved.
            if (s.recovered >= 1) return {0, ""};
            if (s.total == 0) return {3, error(t::kNoFiles)};
            // Advice about drives and free space only helps when an export really could not be written.
            if (s.failed >= 1) return {3, error(s.failed_writing >= 1 ? t::kNoneSaved : t::kNoneReadable)};
            return {3, error(t::kNothingRecovered)};
        }
        case RunOutcome::Kind::EngineFailed:
            // An engine failure that carries no error value still prints the error prefix,
            // followed by nothing.
            return {1, outcome.error ? error(error_text(*outcome.error)) : error("")};
        case RunOutcome::Kind::Panicked:
            break;
    }
    // Panicked, or any kind outside the listed cases, falls through to code 101 with the fixed
    // panic text.
    return {101, std::string(t::kPanicked)};
}

// Unusable flags print the usage text and return 2 without running the engine. Otherwise any
// non-empty message is printed and flushed, and a successful run prints nothing.
std::int32_t run_cli(std::span<const std::string> args, std::ostream& error_stream) {
    const std::optional<RunArgs> run = parse_run_flags(args);
    if (!run) {
        error_stream << t::kUsage << '\n' << std::flush;
        return 2;
    }
    const RunExit exit = map_run_outcome(run_guarded(*run));
    if (!exit.message.empty()) error_stream << exit.message << '\n' << std::flush;
    return exit.code;
}

// The default error stream is standard error.
std::int32_t run_cli(std::span<const std::string> args) { return run_cli(args, std::cerr); }

}  // namespace tw
