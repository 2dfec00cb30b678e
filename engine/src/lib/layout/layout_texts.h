#pragma once
// Every fixed text of the layout assembly. "{}" marks where a value goes, in order.

#include <string_view>

namespace tw::layout_texts {

// The foot note of every page: four lines joined by line feeds, none at the end.
inline constexpr std::string_view kFootNote =
    "This page is a layout map, not a picture of your document. Each rectangle is where a\n"
    "frame sat on the page. Recovered photographs are drawn in their own frames and are\n"
    "also saved as separate image files. Fonts, sizes, bold/italic and colours are\n"
    "not reproduced. Anything we could not rebuild is listed on the notes page at the end.";

inline constexpr std::string_view kUndecodedCaption = "frame - contents not decoded";

// Frames that could not be placed (the kind name goes first).
inline constexpr std::string_view kOffPageFrame = "{} that sat outside the page area (Publisher's off-page workspace)";
inline constexpr std::string_view kFrameWithoutPosition = "{} whose position could not be decoded on this file";

// Pictures that frames on a page show but that could not be drawn.
inline constexpr std::string_view kRefusedPicture = "picture {} ({}): {}";
inline constexpr std::string_view kFailedPicture = "picture {}: {}";
inline constexpr std::string_view kMissingPicture = "the stored picture this frame points to could not be read out of the file";
// A picture frame whose entry of the picture store leads to no picture: the entry number and the reason.
inline constexpr std::string_view kUnresolvedPicture = "picture frame naming picture-store entry {}: {}";
inline constexpr std::string_view kDeletedEntryReason =
    "that entry is empty because its picture was deleted from the document, so there is no picture to draw";
inline constexpr std::string_view kNoSuchEntryReason = "the document's picture store has no such entry";
inline constexpr std::string_view kNoRecordAtOffsetReason =
    "the entry points to a place in the picture stream where no picture starts, so which picture it meant cannot be "
    "proven";

// Stored pictures that no drawn frame shows: the number, the export-name insert, the reason.
inline constexpr std::string_view kUnshownPicture = "picture {}{}: {}";
inline constexpr std::string_view kExportedAs = " (exported beside this PDF as -img{}.{})";
inline constexpr std::string_view kPatternFillReason =
    "it is used as a shape's pattern/texture fill, not as a picture in a frame of its own; shape fills and patterns "
    "are not reconstructed";
inline constexpr std::string_view kOffPageReason =
    "the only frame displaying it sat outside the page area (Publisher's off-page workspace), so drawing it would "
    "have put it past the page edge where you could never see it";
inline constexpr std::string_view kBeyondPagesReason =
    "the only frame displaying it was registered to a page structure beyond the pages this document has";
inline constexpr std::string_view kNoPositionReason =
    "the only frame displaying it had no decodable position, so there is nowhere on the page it could honestly be "
    "drawn";
inline constexpr std::string_view kUnusedReason =
    "no frame in this document displays it: it is stored inside the file but unused by the layout";

}  // namespace tw::layout_texts
