/*
 * Templates whose {} slots are filled in order by fixture_outcome and fixture_placeholder_line,
 * plus notes and limitations copied unchanged into every fixture outcome.
 */
#pragma once
// The fixed texts of the synthetic fixture path.

#include <string_view>

namespace tw::fixture_texts {

inline constexpr std::string_view kFormat = "synthetic Tarnwick fixture (declared format v{})";
// Its four slots get version, pages, text frames and shapes, in that order.
inline constexpr std::string_view kPlaceholderLine =
    "Tarnwick synthetic bundle - PUB v{} - {} page(s) - {} text frame(s) - {} shape(s)";

// The literal is split after the hex escape because a hex escape takes every following hex digit,
// and "2019" would otherwise be read as part of it.
inline constexpr std::string_view kNoteRecognized =
    "Synthetic Publisher v{} fixture recognized (Publisher 2000\xE2\x80\x93" "2019 window).";
inline constexpr std::string_view kNotePages = "{} page(s) laid out into the PDF bundle; {} text frame(s) recovered.";
inline constexpr std::string_view kNoteRtf = "Text flow written as RTF ({} frame(s) as paragraphs).";
inline constexpr std::string_view kNoteReadOnly = "Original source file was opened read-only and not rewritten.";
// Only one of this and the next note appears in an outcome, chosen by extract_text.
inline constexpr std::string_view kNotePlainTextWritten = "Plain-text flow also extracted alongside the RTF.";
inline constexpr std::string_view kNotePassExtractText = "Pass --extract-text to also emit a plain-text flow.";
inline constexpr std::string_view kNoteShapes =
    "{} decorative shape(s) present; no embedded raster images were present in this synthetic fixture.";

// The four limitations are placed in every fixture outcome in the order of these constants.
inline constexpr std::string_view kLimitationSynthetic =
    "This file was a synthetic Tarnwick fixture, not a genuine Publisher document (genuine OLE2/CFB files take the "
    "native parsing path).";
inline constexpr std::string_view kLimitationTypography =
    "Fonts, exact typography, paragraph/character styling, and precise frame positioning are not yet reproduced "
    "(RTF carries the flow, not the styling).";
inline constexpr std::string_view kLimitationPlaceholder =
    "PDF bundle is a placeholder summary, not a faithful layout render (a real build routes each page through a "
    "layout renderer such as Cairo or Skia).";
// Split after each hex escape for the same reason as kNoteRecognized, so the version digits stay
// literal text.
inline constexpr std::string_view kLimitationScope =
    "Scope is Publisher 2000\xE2\x80\x93" "2019 (format v6\xE2\x80\x93" "19); Publisher 98 and earlier are reported "
    "as out of scope, not converted.";

}  // namespace tw::fixture_texts
