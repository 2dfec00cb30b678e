/*
 * Holds the user-facing wording of the recovery report as compile-time string views with no logic
 * of their own; callers pick a constant and fill its "{}" slots in order. The notes group and the
 * limitations group are each read as an ordered list. Several entries come as alternatives:
 * already written versus written on export, and with versus without a rebuilt layout. Short
 * fragments such as kPageNames, kMoreFonts, kPatternFills and the story endings fit into a slot of
 * a larger sentence. As inline constexpr views of string literals, each has a single definition
 * across translation units and never dangles.
 */
#pragma once
// Every sentence of the integrity notes and limitations, kept together so that wording changes in one place.
// "{}" marks where a measured value goes, in order. The dashes written \xE2\x80\x94 are U+2014 and the bullet
// \xE2\x80\xA2 is U+2022.
//
// Some sentences describe the positioned layout PDF and its closing notes page. They are true only when a page
// layout was rebuilt; each of them has a "without a layout" twin below that keeps every clause still true of the
// one-page summary PDF and drops or replaces the rest.

#include <cstddef>
#include <string_view>

namespace tw::notes_texts {

// Integrity notes, in the order they appear.
inline constexpr std::string_view kParsedNatively =
    "{} document parsed natively (in-house OLE2/CFB + Quill + Escher reader).";
// Five slots, filled in order: the chunk count, the master/background page count, a page-name
// fragment, the count of pages with shapes, and the count of empty structures. The third slot sits
// directly after "page(s)" with no space, which is why kPageNames begins with its own space.
inline constexpr std::string_view kPageChunks =
    "{} page chunk(s) found in the layout directory. This is a count of internal structures, not a count of pages. "
    "Decoded from the file: {} master/background page(s){}, {} page(s) carrying shapes, and {} further page "
    "structure(s) carrying nothing.";
// Fragment for the third slot of kPageChunks. With "A, B" it reads "2 master/background page(s)
// (A, B), ...".
inline constexpr std::string_view kPageNames = " ({})";
// This count matches the first slot of kPageCountRebuilt, so the two sentences should be filled
// with the same number.
inline constexpr std::string_view kPagesRebuilt =
    "{} page(s) of the document were reconstructed and written to the PDF. That is the number reported as "
    "pages_recovered, and it is exactly the number of layout pages in the exported PDF (the recovery-notes page at "
    "the end is not one of your document's pages).";
// Layout-only sentence. With no rebuilt layout, kNoPageRebuilt describes the outcome instead.
inline constexpr std::string_view kUndrawableStructures =
    "{} page structure(s) listed shapes but none of them could be drawn, so no page was written for them rather "
    "than a blank page you could mistake for one of your own.";
// Alternative to kPagesRebuilt for the case where no page was rebuilt.
inline constexpr std::string_view kNoPageRebuilt =
    "No page of this document could be reconstructed, so the page count is reported as not determined rather than "
    "guessed, and the PDF is a summary page.";
// Two slots, width then height, in that order.
inline constexpr std::string_view kPageSize = "Page size {} x {} mm read from the document chunk.";
// The second slot takes kStoryEndingOne or kStoryEndingMany. For example, 1 and "y" give "1 text
// story", and 3 and "ies" give "3 text stories".
inline constexpr std::string_view kStories =
    "{} text stor{} recovered ({} characters) from the Quill store and written to the RTF flow.";
// Alternative to kStories when nothing was recovered.
inline constexpr std::string_view kNoStories = "No text stories could be recovered from the Quill text store.";
// The first slot takes the font list and the second takes kMoreFonts, filled with the number left
// out. Both slots are written with no separator between them.
inline constexpr std::string_view kFonts =
    "Fonts referenced by the document: {}{}. Font names are reported, not yet applied to the RTF.";
// Begins with a space so it reads correctly straight after the list in kFonts. For example,
// "Arial, Times (+3 more)".
inline constexpr std::string_view kMoreFonts = " (+{} more)";
// Two slots: the image count, then the list of exported images.
inline constexpr std::string_view kPictures = "{} embedded image(s) exported alongside the flows: {}.";
inline constexpr std::string_view kNoPictures = "No exportable embedded images found in the Escher delay stream.";
// Each \x escape here is followed by a space or by the end of the literal. A hex digit placed
// immediately after, as in "\x94a", would be read as part of the escape and corrupt the UTF-8
// sequence. The sentence ends with a colon because the kPictureFailure lines are meant to follow
// it.
inline constexpr std::string_view kPictureFailures =
    "We're sorry \xE2\x80\x94 {} embedded image(s) couldn't be turned into a usable file this time. We've listed "
    "each one below with a plain reason so you know exactly what is and isn't recovered; nothing was dropped "
    "quietly, and your original file is untouched:";
// One indented bullet line per failed image, with the item first and then its reason. The text
// supplies the final full stop, so the reason should not end in one.
inline constexpr std::string_view kPictureFailure = "  \xE2\x80\xA2 {} \xE2\x80\x94 {}.";
// Two slots: the total item count, then how many of those items are tables.
inline constexpr std::string_view kShapeItems =
    "{} shape/table item(s) found in the layout ({} table(s)). Table cell structure is not reconstructed.";
// "Of those" refers to the kShapeItems count, so this line is only meaningful after that sentence.
inline constexpr std::string_view kGroupHolders =
    "{} of those item(s) are grouped-shape holders: the group itself is not drawn, the shapes inside it are.";
// Four slots: the run count, the number of styled stories, the total stories, and the story
// ending. The ending follows the total; for example, 2 of 5 gives "stories".
inline constexpr std::string_view kStyling =
    "Character/paragraph styling recovered and applied to the .docx and RTF: {} formatting run(s) across {} of {} "
    "stor{} (font, size, bold/italic/underline, colour, alignment where decoded). Stories with no decodable format "
    "table are carried as plain text and say so.";
// Alternative to kStyling, with nearly the same wording as kNoStylingLimitation in the limitations
// list.
inline constexpr std::string_view kNoStyling =
    "No character/paragraph format table could be decoded for this document; the recovered text is carried as a "
    "plain, text-faithful flow (never guessed styling).";
// Layout-only, since it mentions the PDF's notes page.
inline constexpr std::string_view kLayoutRendered =
    "Layout PDF rendered with {} shape(s) positioned at their recovered frame rectangles on correctly-sized pages "
    "(text frames show their linked text). WordArt, master-page art, colour schemes, shape fills/patterns and table "
    "cell layout are not reconstructed and are listed on the PDF's notes page.";
// Two slots: the picture count, then the list of drawn pictures.
inline constexpr std::string_view kDrawnPictures =
    "{} picture(s) drawn into the PDF at their recovered frame rectangles: {}. Transparency is carried through where "
    "the picture had it. No pixel is altered and nothing is re-compressed lossily, so no quality is lost \xE2\x80\x94 "
    "a JPEG's own compressed data is passed straight through untouched, and a PNG's pixels are carried across "
    "exactly, re-packed losslessly into the form PDF requires.";
// Alternative to kDrawnPictures for when no picture was drawn.
inline constexpr std::string_view kNoDrawnPicture =
    "No picture could be drawn into the PDF for this document. Any pictures found are still exported beside it as "
    "their own files, and each one that could not be embedded is listed on the PDF's notes page with the reason.";
inline constexpr std::string_view kUndrawnPictureFrames =
    "{} picture frame(s) could not have their picture drawn into the PDF (the reason for each is on the PDF's notes "
    "page). The frame outline is still shown where it sat, with nothing drawn inside it that could be mistaken for "
    "the missing picture.";
// The second slot sits right after a full stop with no space, which is where kPatternFills fits;
// that fragment supplies its own leading space.
inline constexpr std::string_view kUnshownPictures =
    "{} picture(s) stored in this file are exported beside the PDF but are not drawn on any page, because no frame "
    "that we could draw displays them.{} Every one of them is listed individually on the PDF's notes page with its "
    "own reason \xE2\x80\x94 none is dropped quietly, and none is stood in for.";
// Fragment for the second slot of kUnshownPictures. Its count is part of the first count ("of
// them").
inline constexpr std::string_view kPatternFills =
    " {} of them are pattern/texture fills of a shape rather than pictures in a frame, and shape fills and patterns "
    "are not reconstructed.";
inline constexpr std::string_view kOffPageFrames =
    "{} recovered frame(s) sat outside the page area, in Publisher's off-page workspace. They are listed on the "
    "PDF's notes page rather than drawn past the page edge where you would never see them.";
// The quoted caption is escaped with \" so that it stays inside the literal.
inline constexpr std::string_view kUndecodedFrames =
    "{} frame(s) in the PDF are drawn as an outline captioned \"frame - contents not decoded\": we could position "
    "them but could not read what they held, so the caption says exactly that rather than leaving a box you might "
    "read as deliberately empty. Where these sit over artwork we did draw, the page looks busier than your original "
    "\xE2\x80\x94 that is the cost of labelling every frame honestly instead of quietly hiding the ones that would "
    "spoil the picture.";
// Refers to the PDF notes page, so it is used only when a layout was rebuilt.
inline constexpr std::string_view kUnpositionedShapes =
    "{} shape(s) were recovered structurally but had no decodable position; they are listed on the PDF notes page "
    "rather than drawn at a guessed location.";
// The twin of kUnpositionedShapes, with the notes-page clause dropped.
inline constexpr std::string_view kUnpositionedShapesWithoutLayout =
    "{} shape(s) were recovered structurally but had no decodable position; they are not drawn at a guessed "
    "location.";
// Future-tense wording, before export. kDocxWritten is the past-tense form for after it.
inline constexpr std::string_view kDocxWhenExported =
    "Recovered text will be written to a Word document (.docx) when you export: stories as headings, paragraphs "
    "preserved, page breaks between stories, with recovered character/paragraph styling applied where it could be "
    "decoded.";
inline constexpr std::string_view kDocxWritten =
    "Recovered text also written to a Word document (.docx): stories as headings, paragraphs preserved, page breaks "
    "between stories, with recovered character/paragraph styling applied where it could be decoded.";
// Fixed sentence with no slots.
inline constexpr std::string_view kReadOnly = "Original source file was opened read-only and not rewritten.";
// One of three plain-text alternatives: will be written on export, already written
// (kPlainTextWritten), or not requested (kPassExtractText).
inline constexpr std::string_view kPlainTextWhenExported =
    "A plain-text flow will be extracted alongside the RTF when you export.";
inline constexpr std::string_view kPlainTextWritten = "Plain-text flow also extracted alongside the RTF.";
// Names the command-line flag, so it must match the option the program actually parses.
inline constexpr std::string_view kPassExtractText = "Pass --extract-text to also emit a plain-text flow.";

// Limitations, in the order they appear.
inline constexpr std::string_view kNoStylingLimitation =
    "No character/paragraph format table could be decoded for this document, so the text is carried as a plain, "
    "text-faithful flow (styling never guessed).";
// Alternative to kNoStylingLimitation for when some format table was decoded.
inline constexpr std::string_view kStylingLimitation =
    "Character/paragraph styling (font, size, bold/italic/underline, colour, alignment) is applied to the .docx and "
    "RTF where it was decoded; any run whose format could not be read is carried as plain text and reported, never "
    "guessed.";
// Layout-only. kNoGeometry and kNoPageSummaryPdf are the summary-page alternatives.
inline constexpr std::string_view kPositionedRender =
    "The PDF is a positioned layout render: text frames are drawn at their recovered frame rectangles on "
    "correctly-sized pages, and recovered photographs and pictures are drawn inside their own frames. It is not "
    "print-fidelity typography and does not reconstruct WordArt, master-page art, colour schemes, shape "
    "fills/patterns or table cell layout (each is listed on the PDF notes page).";
// Blames the lack of decoded geometry, whereas kNoPageSummaryPdf blames the lack of any rebuilt
// page.
inline constexpr std::string_view kNoGeometry =
    "No positionable shape geometry was decoded for this document, so the PDF is a summary page rather than a "
    "positioned layout render (nothing is drawn at a guessed position).";
inline constexpr std::string_view kNoPageSummaryPdf =
    "No page of this document could be reconstructed, so the PDF is a summary page rather than a positioned layout "
    "render (nothing is drawn at a guessed position).";
// Layout-only, since it mentions drawing and the notes page. kPicturesWithoutLayout is its twin.
inline constexpr std::string_view kPicturesInPdf =
    "Pictures are drawn into the PDF where the format allows it losslessly: JPEG photographs pass straight through, "
    "and PNG pictures are embedded with their transparency carried over. A picture stored as a vector metafile "
    "(WMF/EMF/PICT), a palette or 16-bit PNG, a TIFF, or an embedded DIB bitmap is NOT drawn into the PDF: it is "
    "exported beside the PDF as its own real file, and it is listed on the PDF's notes page with the reason, so "
    "nothing is lost quietly. Opening a metafile may need a metafile-aware viewer (Word, LibreOffice, or an image "
    "tool).";
// Keeps the export-beside-the-PDF and metafile-viewer clauses and drops every claim about drawing.
inline constexpr std::string_view kPicturesWithoutLayout =
    "No picture is drawn into the PDF, because no page of this document could be reconstructed. Every picture is "
    "exported beside the PDF as its own real file, so nothing is lost quietly. Opening a metafile may need a "
    "metafile-aware viewer (Word, LibreOffice, or an image tool).";
// The twin of kNotReconstructedWithoutLayout. Only the closing notes-page clause differs.
inline constexpr std::string_view kNotReconstructed =
    "Tables' cell/visual layout, WordArt, master-page resolution, colour schemes, and shape fills/patterns are not "
    "reconstructed. A picture the document uses as a shape's pattern fill is still exported as its own file and "
    "listed on the PDF's notes page with that reason, rather than being drawn.";
// Drops the notes-page reference and keeps the rest of the wording unchanged.
inline constexpr std::string_view kNotReconstructedWithoutLayout =
    "Tables' cell/visual layout, WordArt, master-page resolution, colour schemes, and shape fills/patterns are not "
    "reconstructed. A picture the document uses as a shape's pattern fill is still exported as its own file rather "
    "than being drawn.";
// The bracketed clause about the positioned layout is the only difference from
// kDocxNotReplicaWithoutLayout.
inline constexpr std::string_view kDocxNotReplica =
    "The Word (.docx) export carries the recovered text flow with its recovered styling; it is not a pixel replica "
    "of the original frame positions (the PDF shows the positioned layout).";
// Used when no layout exists, so it makes no claim about what the PDF shows.
inline constexpr std::string_view kDocxNotReplicaWithoutLayout =
    "The Word (.docx) export carries the recovered text flow with its recovered styling; it is not a pixel replica "
    "of the original frame positions.";
// Two slots: the rebuilt page count, then the same chunk count that fills the first slot of
// kPageChunks.
inline constexpr std::string_view kPageCountRebuilt =
    "The page count reported is what was reconstructed, not a claim about the original: {} page(s) of this document "
    "were rebuilt, and the exported PDF holds exactly that many layout pages. A page of the original that carried "
    "nothing we could place is reported as such and is not counted, so if your document has more pages than that, "
    "the difference is pages we could not rebuild rather than pages you do not have. The file's layout directory "
    "separately lists {} internal page structure(s), which is not a page count and is reported as chunks.";
// Alternative to kPageCountRebuilt when no page was rebuilt. It has no slots.
inline constexpr std::string_view kPageCountNotDetermined =
    "No page of this document could be reconstructed, so the number of pages is reported as not determined rather "
    "than guessed. Your text, images and page size are still recovered and reported normally.";
inline constexpr std::string_view kGeneratedFresh =
    "These notes are generated fresh for every file: anything that could not be read is reported here in plain "
    "words \xE2\x80\x94 never guessed, never invented.";
// Fixed sentence with no slots.
inline constexpr std::string_view kPublisher2000Geometry =
    "Publisher 2000 files: the page/shape layout directory uses an earlier encoding; where its geometry could not "
    "be decoded on this file, text and images are still recovered but shapes are not positioned in the PDF.";

// The "stor" ending of "story" / "stories".
inline constexpr std::string_view kStoryEndingOne = "y";
// Used only as the ending slot after "stor" in kStories and kStyling.
inline constexpr std::string_view kStoryEndingMany = "ies";

// Declared as std::size_t so it compares with container sizes without a signed/unsigned
// conversion.
inline constexpr std::size_t kFontsListed = 12;

}  // namespace tw::notes_texts
