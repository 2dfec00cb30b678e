/*
 * Each constant is an inline constexpr string_view over a string literal, so each has static
 * lifetime and one definition across every translation unit that includes it.
 */
#pragma once
// The fixed texts of the window's commands: every message a call can be rejected with, the integrity record's
// words, and the names the commands work with. "{}" marks a hole filled with fill_text.

#include <string_view>

namespace tw::shell::texts {

// Names on disk.
inline constexpr std::string_view kAppIdentifier = "com.corvale.tarnwick";
// Joined onto the application data folder to make the staging folder that discard_preview_staging
// removes whole, so anything kept inside it lasts only until the next discard or start-up.
inline constexpr std::string_view kStagingFolder = "preview-staging";
// The export folder and the report both sit inside the staging folder, so they go when it is
// discarded.
inline constexpr std::string_view kStagingExports = "exports";
inline constexpr std::string_view kReportName = "recovery-report.json";

// The platform's application data folder.
inline constexpr std::string_view kNoDataHome =
    "neither XDG_DATA_HOME nor HOME names an absolute folder, so there is no place for the app's data";

// Product manifest and argument templates.
inline constexpr std::string_view kManifestMalformed = "internal: product manifest is malformed: ";
// This and the line above carry no "{}" hole; each ends in a separator so that a detail can follow
// it directly.
inline constexpr std::string_view kUnknownPhase = "internal: unknown run phase ";
inline constexpr std::string_view kManifestNotObject = "the document is not a JSON object";
// Each of these three holes takes a key name from the manifest.
inline constexpr std::string_view kManifestMissing = "missing key \"{}\"";
inline constexpr std::string_view kManifestDuplicate = "duplicate key \"{}\"";
inline constexpr std::string_view kManifestNotTexts = "\"{}\" must be a list of texts";
inline constexpr std::string_view kManifestNotTemplates = "\"argsTemplates\" must be an object";
// These braced names are placeholder words in their own right, distinct from the bare "{}" that
// fill_text fills.
inline constexpr std::string_view kPlaceholderInput = "{input}";
inline constexpr std::string_view kPlaceholderReport = "{report}";
inline constexpr std::string_view kPlaceholderExportDir = "{exportDir}";

// run_tarnwick.
inline constexpr std::string_view kNoWorkingFolder = "Could not resolve a working folder: {}";
inline constexpr std::string_view kInputGone = "The chosen item no longer exists: {}";
inline constexpr std::string_view kWorkingFolderFailed = "Could not prepare the working folder: {}";
inline constexpr std::string_view kExportFolderFailed = "Could not create the export folder: {}";
inline constexpr std::string_view kPreviewFolderFailed = "Could not prepare the preview folder: {}";
inline constexpr std::string_view kTemplateIncomplete = "internal: the compiled-in argument template is incomplete";
// The text meant for the first hole of kReportUnreadable, ahead of the technical detail in the
// second.
inline constexpr std::string_view kSupportAddress = "support@corvale.com";
inline constexpr std::string_view kReportUnreadable =
    "Something went wrong at our end \u2014 the app could not read its own working file, so it cannot show you what "
    "is in your document. Your original has not been touched. Please tell us at {}. (technical detail: {})";
inline constexpr std::string_view kNotUtf8 = "the file is not valid UTF-8 text";

// The integrity record.
inline constexpr std::string_view kDigestAlgorithm = "SHA-256";
// These four reasons stand in the integrity record where a checksum is absent, and each names the
// case that prevented it.
inline constexpr std::string_view kSkippedFolder = "Input is a folder \u2014 per-file checks are done by the tool itself.";
inline constexpr std::string_view kSkippedNotAFile =
    "Input is not a regular file, so no checksum of it could be taken.";
inline constexpr std::string_view kSkippedUnreadableBefore =
    "The file could not be read before the run, so there is no checksum to compare with.";
inline constexpr std::string_view kSkippedGoneAfter =
    "The file was no longer a regular file after the run, so its checksum could not be taken again.";

// The preview's surviving outputs: raster pictures, compared in ASCII lower case.
inline constexpr std::string_view kRasterExtensions[] = {"png", "jpg", "jpeg", "gif", "bmp", "tif", "tiff", "webp"};

// Thumbnails, the snippet, reveal and discard.
inline constexpr std::string_view kNoAppFolder = "Could not resolve the app folder: {}";
// Thumbnails prepend this to the base64 of the bytes encode_jpeg produced, so the media type here
// has to match that encoder's output.
inline constexpr std::string_view kDataUrlPrefix = "data:image/jpeg;base64,";
inline constexpr std::string_view kSnippetUnreadable = "Could not read the recovered text: {}";
// Given when a canonical path lies outside the application data folder; it has no hole, so the
// rejected path is not echoed back.
inline constexpr std::string_view kSnippetOutside = "Only files the preview itself produced can be read.";
inline constexpr std::string_view kFolderGone = "That folder no longer exists.";
inline constexpr std::string_view kInternalArea =
    "That's an internal preview area, not an export folder \u2014 there's nothing to open there.";
inline constexpr std::string_view kNotAFolder = "That is not a folder \u2014 only folders can be opened here.";
inline constexpr std::string_view kOpenFailed = "Could not open the folder: {}";
// The program that the open_folder in platform_services hands to platform_open_folder, along with
// the folder.
inline constexpr std::string_view kFolderOpener = "xdg-open";

// Argument decoding of the dispatcher.
inline constexpr std::string_view kArgsNotObject = "command {}: the arguments must be a JSON object";
// Two holes, in order: the command's name, then the argument's name.
inline constexpr std::string_view kArgMissing = "command {}: the argument \"{}\" is missing";
inline constexpr std::string_view kArgNotText = "command {}: the argument \"{}\" must be a text";
inline constexpr std::string_view kArgNotTextOrNull = "command {}: the argument \"{}\" must be a text or null";
inline constexpr std::string_view kArgNotTexts = "command {}: the argument \"{}\" must be a list of texts";
// The bounds written out are those of an unsigned 32-bit value, and the next message's are those
// of an unsigned 64-bit one; they are text only and must stay in step with the decoder's types.
inline constexpr std::string_view kArgNotU32 =
    "command {}: the argument \"{}\" must be a whole number from 0 to 4294967295";
inline constexpr std::string_view kArgNotU64 =
    "command {}: the argument \"{}\" must be a whole number from 0 to 18446744073709551615";
// One hole, the command's name; no detail of what stopped the command reaches this text.
inline constexpr std::string_view kCommandFailed = "command {}: the command stopped unexpectedly";

}  // namespace tw::shell::texts
