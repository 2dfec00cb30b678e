/*
 * Holds the flag names the parser and the switch check match byte for byte, and the fixed texts
 * the outcome mapping prints. The outcome texts carry no "error: " prefix and no newline:
 * kErrorPrefix is joined on separately, so "error: " plus kNoFiles is the message the tests
 * expect. The usage line and kPanicked are printed without that prefix.
 */
#pragma once
// The fixed messages of the command-line mode.

#include <string_view>

namespace tw::cli_texts {

// Compared exactly and case-sensitively; "--TARNWICK-RUN" or "--tarnwick-run=1" do not match.
inline constexpr std::string_view kRunSwitch = "--tarnwick-run";
inline constexpr std::string_view kInput = "--input";
inline constexpr std::string_view kReport = "--report";
inline constexpr std::string_view kExportDir = "--export-dir";
inline constexpr std::string_view kExtractText = "--extract-text";
inline constexpr std::string_view kPreview = "--preview";

// The usage line starts with "usage:" and takes no "error: " prefix.
inline constexpr std::string_view kUsage =
    "usage: tarnwick-gui --tarnwick-run --input <path> --report <path> --export-dir <path> [--extract-text] "
    "[--preview]";
inline constexpr std::string_view kErrorPrefix = "error: ";
inline constexpr std::string_view kNoFiles =
    "there were no files to work on, so nothing was written. Check the folder you picked actually holds .pub files.";
inline constexpr std::string_view kNoneSaved =
    "none of your files could be saved in full, so the export did not complete. If you chose a USB stick, a network "
    "drive or a protected folder, it may be read-only, or the disk may be full: please try a folder on your own "
    "computer's drive. Your original file is unchanged.";
inline constexpr std::string_view kNoneReadable =
    "none of your files could be read as Publisher documents: each one is damaged or is not a Publisher file. "
    "Nothing could be exported, and your original file is unchanged. The report says why for each file.";
inline constexpr std::string_view kNothingRecovered =
    "nothing could be recovered: none of the files could be read as Publisher documents in this release. Nothing "
    "was written, and your original file is unchanged. The report saved beside the export says what happened to "
    "each file.";
// Printed as it stands for exit code 101, with no "error: " prefix.
inline constexpr std::string_view kPanicked =
    "That file defeated the recovery engine. Your original is untouched, and nothing was written.";

}  // namespace tw::cli_texts
