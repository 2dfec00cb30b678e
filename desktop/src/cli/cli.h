#pragma once
// The command-line mode of tarnwick-gui: `--tarnwick-run --input <path> --report <path> --export-dir <path>
// [--extract-text] [--preview]`. It runs one recovery in this process, writes at most one message to standard
// error and ends with an exit code. The flag parser, the guarded engine call and the outcome mapping are
// shared with the window's run command.

#include <cstdint>
#include <expected>
#include <functional>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>

#include "lib/error/engine_error.h"
#include "lib/run/run.h"

namespace tw {

// What a guarded run came to.
struct RunOutcome {
    enum class Kind { Completed, EngineFailed, Panicked };

    Kind kind = Kind::Panicked;
    RunSummary summary;                // Completed
    std::optional<EngineError> error;  // EngineFailed

    static RunOutcome completed(RunSummary summary);
    static RunOutcome engine_failed(EngineError error);
    static RunOutcome panicked();
};

struct RunExit {
    std::int32_t code = 0;
    std::string message;  // empty when there is nothing to report
};

// True when one argument is exactly "--tarnwick-run" (case-sensitive, at any position).
bool is_cli_invocation(std::span<const std::string> args);

// The three path flags take the next argument as their value (a later occurrence replaces an earlier one; a
// path flag that ends the list clears its value); --preview and --extract-text set their flags; anything else
// is ignored. Nothing when a path is missing.
std::optional<RunArgs> parse_run_flags(std::span<const std::string> args);

// Calls the recovery; any exception that escapes it (std::bad_alloc included) becomes Panicked.
using RecoveryCall = std::function<std::expected<RunSummary, EngineError>(const RunArgs&)>;
RunOutcome run_guarded(const RunArgs& args);
RunOutcome run_guarded(const RunArgs& args, const RecoveryCall& recover);

RunExit map_run_outcome(RunOutcome outcome);

// The whole command-line mode over the argument list (without the program's path): returns the exit code.
std::int32_t run_cli(std::span<const std::string> args);
std::int32_t run_cli(std::span<const std::string> args, std::ostream& error_stream);

}  // namespace tw
