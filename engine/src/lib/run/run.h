#pragma once
// The one entry point of the recovery engine: recover one .pub file, or every .pub file directly inside a
// folder, and write the JSON recovery report. The source files are only ever read.

#include <cstdint>
#include <expected>
#include <filesystem>

#include "lib/error/engine_error.h"

namespace tw {

struct RunArgs {
    std::filesystem::path input;       // a file, or a folder whose .pub files are recovered
    std::filesystem::path report;      // where the report is written (an existing report is replaced)
    std::filesystem::path export_dir;  // the folder that receives the exports
    bool extract_text = false;         // also write the plain-text flow
    bool preview = false;              // write only the picture files
};

struct RunSummary {
    std::uint64_t total = 0;
    std::uint64_t recovered = 0;
    std::uint64_t failed = 0;
    std::uint64_t unsupported = 0;
    // Of the failed files, those that failed because an export could not be written (a full disk, a read-only
    // folder), as opposed to a source that could not be read or parsed. Callers word their advice by it.
    std::uint64_t failed_writing = 0;

    bool operator==(const RunSummary&) const = default;
};

// Recovers every listed file and writes the report. A failure of one file becomes its report entry; only a
// failure to classify or list the input, to create the export folder, or to write the report ends the run.
// A report or export folder that is one of the input files is refused before anything is written.
std::expected<RunSummary, EngineError> run_recovery(const RunArgs& args);

}  // namespace tw
