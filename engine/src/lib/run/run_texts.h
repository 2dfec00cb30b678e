/*
 * Keeps the fixed wording of the run and of per-file recovery as constexpr string views, so that
 * report texts and error messages change in one place. Texts holding {} are patterns that
 * fill_text completes with its arguments in order; the rest are written as they stand.
 */
#pragma once
// The fixed texts of the run and of per-file recovery, kept together so that wording changes in one place.

#include <string_view>

namespace tw::run_texts {

// Run over files.
inline constexpr std::string_view kNeitherFileNorDirectory = "{} is neither a file nor a directory";
// Both refusal messages say why nothing was written; the run tests find them by their shared
// phrase "is one of the input files".
inline constexpr std::string_view kReportIsSource =
    "{} is one of the input files: writing the report there would replace your original document, so the run was "
    "refused and nothing was written";
inline constexpr std::string_view kExportDirIsSource =
    "{} is one of the input files, not a folder: the exports cannot go there, so the run was refused and nothing "
    "was written";

inline constexpr std::string_view kNoteNoExport = "No export was written.";
inline constexpr std::string_view kNoteOpenedReadOnly = "Original source file was opened read-only.";
inline constexpr std::string_view kNoteRejectedWithoutPanic = "Malformed or hostile input was rejected without panic.";
inline constexpr std::string_view kLimitationOutOfScope =
    "No conversion was attempted: this file's format variant is outside the supported scope (see error).";
inline constexpr std::string_view kLimitationValidationFailed = "No recovery attempted after validation failure.";

// Follows the dot that replaces or extends the report's name, forming partial-<pid> for the
// temporary report.
inline constexpr std::string_view kTemporaryReportInfix = "partial-";

// Per-file recovery.
inline constexpr std::string_view kNotPub = "{} is not a .pub file";
inline constexpr std::string_view kNotRegularFile = "{} is not a regular file, so it was not read";
// The figure here is only text; read_capped takes its cap as an argument, so the two are kept
// equal by hand.
inline constexpr std::string_view kOverCap = "file exceeds the 512 MiB input cap";
inline constexpr std::string_view kTooShort = "file is too short to be a supported Publisher document or fixture";
inline constexpr std::string_view kUnrecognized =
    "unrecognized container: neither an OLE2/CFB .pub nor a Tarnwick fixture";
inline constexpr std::string_view kFallbackStem = "recovered";
// The magic ends with a newline, so a fixture has to match the whole first line, not only its
// leading letters.
inline constexpr std::string_view kFixtureMagic = "TARNWICK_SYNTHETIC_V1\n";

// Native recovery.
inline constexpr std::string_view kNothingReadable =
    "This is a genuine Microsoft Publisher container ({}), but no text stories or images could be read out of it "
    "in this release. Nothing was written; your original file is untouched.";
// Takes four values in order: the container, the page chunk count, the story count and the image
// count.
inline constexpr std::string_view kPlaceholderLine =
    "Tarnwick native recovery - {} - no page of this document could be reconstructed - {} page chunk(s) in the "
    "layout directory (internal structures, not a page count) - {} text stor(ies) - {} image(s)";

}  // namespace tw::run_texts
