#pragma once
// run_tarnwick: the recovery run of the window, for a preview or an export, through the private staging folder,
// with the shell's own before-and-after SHA-256 check of the input and the report's text handed back.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "shell/services.h"

namespace tw::shell {

struct RunRequest {
    std::string input_path;                 // inputPath, used as received
    std::optional<std::string> export_dir;  // exportDir; none for a preview into the staging folder
    std::string phase;                      // "preview" or "export": selects the argument templates only
};

struct IntegrityCheck {
    std::string algorithm;
    std::string before;
    std::string after;
    bool verified = false;
    std::optional<std::string> skipped;  // the reason, in the skipped form only
};

// The answer to a run; serialised with the keys exitCode, reportJson, stderr, stdout, exportDir, integrity.
struct RunResult {
    std::int32_t exit_code = 0;
    std::string report_json;  // the whole report file, read after the run
    std::string error_text;   // the run's message; empty when a file was recovered
    std::string output_text;  // always empty
    std::string export_dir;   // exportDir as received, or empty for a preview
    IntegrityCheck integrity;
};

// The command's body. Every failure is one message; a run that wrote no report is such a failure.
std::expected<RunResult, std::string> run_tarnwick(const RunRequest& request, const ShellServices& services);

// RunResult as one JSON object with the keys exitCode, reportJson, stderr, stdout, exportDir and integrity in
// this order; integrity's skipped key is written only when it carries a reason.
std::string run_result_json(const RunResult& result);

// The SHA-256 of a file's bytes as 64 lower-case hex digits, read in 65,536-byte chunks through one buffer;
// nothing when the path is missing or is not a regular file (a folder, a FIFO: opening never waits), or when the
// file cannot be opened or a read fails.
std::optional<std::string> sha256_file_hex(const std::filesystem::path& path);

// Deletes every regular file directly inside folder whose extension is not that of a raster picture (png, jpg,
// jpeg, gif, bmp, tif, tiff, webp in any ASCII case). Folders and other entries stay; every failure is ignored.
void prune_preview_exports(const std::filesystem::path& folder);

// "Could not prepare the preview folder: {}" with the system's text.
std::string preview_folder_error(const std::error_code& ec);

}  // namespace tw::shell
