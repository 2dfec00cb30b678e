#pragma once
// The fixed texts of the layout PDF: its syntax pieces, the captions drawn on pages and the notes page's lines.
// "{}" marks where a value goes.

#include <array>
#include <string_view>

namespace tw::pdf_text {

inline constexpr std::string_view kHeader14 = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
// PDF 1.5 is the first to allow 16 bits per component; same length, so no offset moves.
inline constexpr std::string_view kHeader15 = "%PDF-1.5\n%\xE2\xE3\xCF\xD3\n";

inline constexpr std::string_view kCatalog = "<< /Type /Catalog /Pages 2 0 R >>";
inline constexpr std::string_view kFont =
    "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";

inline constexpr std::string_view kTableCaption = "table region - structure not reconstructed";
// Drawn instead of a text frame's lines once the document's text budget is spent.
inline constexpr std::string_view kTextBudgetCaption =
    "text frame - not drawn: this PDF's limit for text was reached (the RTF and DOCX hold the text)";

inline constexpr std::string_view kNotesHeading =
    "0 0 0 rg\nBT\n/F1 14 Tf\n1 0 0 1 54 740 Tm (Tarnwick - recovery notes) Tj\n/F1 10 Tf\n";
inline constexpr std::string_view kNotesDocument = "Document: {}";
inline constexpr std::array<std::string_view, 8> kNotesFixedLines = {
    "This PDF shows the pages the way Tarnwick could rebuild them:",
    "text frames and images at their recovered positions on correctly-sized pages.",
    "",
    "Not reconstructed in this render (by design):",
    "  - WordArt, master-page artwork, colour schemes",
    "  - the visual layout of tables (their regions are shown, not their cells)",
    "  - shape fills and patterns (a picture used as a shape's pattern fill is listed, not drawn)",
    "  - print-fidelity typography (fonts/sizes approximate the flow)",
};
inline constexpr std::string_view kUnplacedHeading =
    "Recovered but could not be placed on a page (listed, never dropped):";
inline constexpr std::string_view kUndrawnHeading =
    "Pictures found but not drawn into this PDF (each is saved beside it as a file):";
inline constexpr std::string_view kListEntry = "  - {}";
inline constexpr std::string_view kListMore = "  ... (more listed in the JSON report)";
inline constexpr std::string_view kClosing =
    "Your original .pub file is untouched. Full detail is in the JSON report.";

}  // namespace tw::pdf_text
