// Interim notes of a natively recovered file: only the sentences that need neither the page layout nor the
// census wording. Their order is the final order, so the measured sentences slot in between.

#include "lib/run/native_notes.h"

#include "lib/run/run_internal.h"

namespace tw {

namespace {

constexpr std::string_view kParsedNatively =
    "{} document parsed natively (in-house OLE2/CFB + Quill + Escher reader).";
constexpr std::string_view kReadOnly = "Original source file was opened read-only and not rewritten.";
constexpr std::string_view kPlainTextWhenExported = "A plain-text flow will be extracted alongside the RTF when you export.";
constexpr std::string_view kPlainTextWritten = "Plain-text flow also extracted alongside the RTF.";
constexpr std::string_view kPassExtractText = "Pass --extract-text to also emit a plain-text flow.";

constexpr std::string_view kLimitationPictures =
    "Pictures are drawn into the PDF where the format allows it losslessly: JPEG photographs pass straight through, "
    "and PNG pictures are embedded with their transparency carried over. A picture stored as a vector metafile "
    "(WMF/EMF/PICT), a palette or 16-bit PNG, a TIFF, or an embedded DIB bitmap is NOT drawn into the PDF: it is "
    "exported beside the PDF as its own real file, and it is listed on the PDF's notes page with the reason, so "
    "nothing is lost quietly. Opening a metafile may need a metafile-aware viewer (Word, LibreOffice, or an image "
    "tool).";
constexpr std::string_view kLimitationNotReconstructed =
    "Tables' cell/visual layout, WordArt, master-page resolution, colour schemes, and shape fills/patterns are not "
    "reconstructed. A picture the document uses as a shape's pattern fill is still exported as its own file and "
    "listed on the PDF's notes page with that reason, rather than being drawn.";
constexpr std::string_view kLimitationDocx =
    "The Word (.docx) export carries the recovered text flow with its recovered styling; it is not a pixel replica "
    "of the original frame positions (the PDF shows the positioned layout).";
constexpr std::string_view kLimitationFresh =
    "These notes are generated fresh for every file: anything that could not be read is reported here in plain "
    "words \xE2\x80\x94 never guessed, never invented.";

}  // namespace

std::vector<std::string> native_integrity_notes(const ParsedPublication& publication, bool extract_text, bool preview) {
    std::vector<std::string> notes;
    notes.push_back(run_detail::fill_text(kParsedNatively, {version_name(publication.is_2002_or_later)}));
    // The measured sentences (page chunks, page size, stories, fonts, pictures, layout) go here.
    for (const std::string& warning : publication.warnings) notes.push_back(warning);
    notes.emplace_back(kReadOnly);
    if (!extract_text) {
        notes.emplace_back(kPassExtractText);
    } else {
        notes.emplace_back(preview ? kPlainTextWhenExported : kPlainTextWritten);
    }
    return notes;
}

std::vector<std::string> native_limitations(const ParsedPublication&) {
    // The styling, layout-render and page-count limitations, which depend on what was measured, go around these.
    return {std::string(kLimitationPictures), std::string(kLimitationNotReconstructed), std::string(kLimitationDocx),
            std::string(kLimitationFresh)};
}

}  // namespace tw
