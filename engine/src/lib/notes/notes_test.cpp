/*
 * Pins every sentence of the integrity notes and the limitations by exact text. It uses a
 * publication from rich() and a layout from rich_layout() that between them reach every measured
 * sentence. Whole-list tests fix the order with and without a layout, and a table of single
 * changes checks that each sentence appears only under its condition, found through note_starting.
 * Further tests fix where parser warnings sit, show that preview swaps only two sentences, and pin
 * the empty-publication output and the seven-or-eight limitation count. One test checks that,
 * without a layout, no sentence speaks of drawn pages or a notes page.
 */
#include "lib/notes/notes.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tw {
namespace {

// Multi-byte characters as they appear in the texts.
#define EM "\xE2\x80\x94"
// EN sits inside the version range of kParsed2002, and BULLET opens each listed picture failure
// line.
#define EN "\xE2\x80\x93"
#define BULLET "\xE2\x80\xA2"

// Arguments follow the aggregate order of PageStructure as built here: shape ids, optional name,
// master flag. The defaults give an unnamed non-master page, and an empty shape list makes it
// count as "further" in the census.
PageStructure page(std::vector<std::uint32_t> shapes, bool master = false,
                   std::optional<std::string> name = std::nullopt) {
    return PageStructure{std::move(shapes), std::move(name), master};
}

// Every frame made here has a rectangle and sits on page 0, so measure counts it as positioned. At
// 36000 EMU per millimetre, 360000 EMU is a 10 mm square.
PlacedFrame framed(FrameKind kind) {
    PlacedFrame frame;
    frame.kind = kind;
    frame.page = 0;
    frame.rect = EmuRect{0, 0, 360000, 360000};
    return frame;
}

// Names run F1 to Fn so the fonts sentence can be checked by exact text. Thirteen names put one
// past the listed limit, which produces the "(+1 more)" insert.
std::vector<std::string> font_list(std::size_t n) {
    std::vector<std::string> fonts;
    for (std::size_t i = 1; i <= n; ++i) fonts.push_back("F" + std::to_string(i));
    return fonts;
}

// A publication that reaches every measured sentence: a named master page, two pages carrying shapes, one
// further chunk, an A4 page, two stories (one styled, one with an astral character), thirteen fonts, three
// pictures of two kinds, a failed picture, shape items, two frames with rectangles and one without, and two
// parser warnings.
ParsedPublication rich() {
    ParsedPublication p;
    p.is_2002_or_later = true;
    p.page_chunk_count = 4;
    // Census trace: 4 chunks, 1 master and 2 shape-carrying pages leave 4 − 1 − 2 = 1 further
    // structure. The names list takes "Master A" from the master and "Back cover" from a carrying
    // page, because names are read from every structure.
    p.page_structures = {page({}, true, "Master A"), page({1, 2}), page({3}, false, "Back cover"), page({})};
    // 7560000 / 36000 = 210 and 10692000 / 36000 = 297, which gives the A4 size in kPageSize.
    p.page_width_emu = 7560000;
    p.page_height_emu = 10692000;
    // "Hello" gives 5 characters and the second story 7, so 12 in all. Only the first story has
    // runs, so the styling sentence reads "2 formatting run(s) across 1 of 2 stories".
    p.stories = {Story{"Hello", {TextRun{}, TextRun{}}, 1}, Story{"Smile \xF0\x9F\x98\x80", {}, std::nullopt}};
    p.fonts = font_list(13);
    // PNG comes first, so the tally reads "2 PNG, 1 JPEG" even though the JPEG sits between the
    // two PNGs.
    p.pictures = {EmbeddedPicture{{}, 1, PictureKind::Png}, EmbeddedPicture{{}, 2, PictureKind::Jpeg},
                  EmbeddedPicture{{}, 4, PictureKind::Png}};
    // The label and reason go into the bullet line as given, which yields kFailure.
    p.picture_failures = {PictureFailure{"Picture 3 (WMF)", "its compressed data ends early", 3}};
    p.shape_item_count = 5;
    p.table_count = 1;
    p.group_holder_count = 2;
    p.unpositioned_shape_count = 1;
    // Two frames have rectangles and the default third has none, so the render sentence counts 2
    // shapes.
    p.frames = {framed(FrameKind::TextFrame), framed(FrameKind::Picture), PlacedFrame{}};
    // Warnings are copied into the notes between the Word note and the read-only sentence.
    p.warnings = {"first parser warning", "second parser warning"};
    return p;
}

// Every count is non-zero and distinct, so each layout sentence appears and its number identifies
// it: 3 drawn pictures from the tally, 1 undrawable structure, 1 undrawn frame, 2 unshown pictures
// (1 of them a fill), 3 off-page frames and 4 undecoded frames.
LayoutDocument rich_layout() {
    LayoutDocument layout;
    layout.pages.resize(2);  // two rebuilt pages; their content is not read here
    layout.drawn_picture_tally = {{"PNG", 2}, {"JPEG", 1}};
    layout.undrawable_page_structures = 1;
    layout.undrawn_picture_frames = 1;
    layout.unshown_pictures = 2;
    layout.pattern_fill_pictures = 1;
    layout.off_page_frames = 3;
    layout.undecoded_frames = 4;
    return layout;
}

// Sentences shared by several expected lists. Each must match byte for byte, including the
// multi-byte characters spliced in by the macros.
const std::string kParsed2002 =
    "Microsoft Publisher 2002" EN "2019 document parsed natively (in-house OLE2/CFB + Quill + Escher reader).";
// The further count of 1 and the two names are the census trace from rich().
const std::string kChunks =
    "4 page chunk(s) found in the layout directory. This is a count of internal structures, not a count of pages. "
    "Decoded from the file: 1 master/background page(s) (Master A, Back cover), 2 page(s) carrying shapes, and 1 "
    "further page structure(s) carrying nothing.";
const std::string kPageSize = "Page size 210 x 297 mm read from the document chunk.";
const std::string kStories = "2 text stories recovered (12 characters) from the Quill store and written to the RTF flow.";
// Twelve names are listed and the thirteenth only counted.
const std::string kFonts =
    "Fonts referenced by the document: F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12 (+1 more). Font names are "
    "reported, not yet applied to the RTF.";
// "2 PNG, 1 JPEG" is picture_tally run over rich()'s three stored pictures, joined by tally_text.
const std::string kPictures = "3 embedded image(s) exported alongside the flows: 2 PNG, 1 JPEG.";
const std::string kFailures =
    "We're sorry " EM " 1 embedded image(s) couldn't be turned into a usable file this time. We've listed each one "
    "below with a plain reason so you know exactly what is and isn't recovered; nothing was dropped quietly, and "
    "your original file is untouched:";
const std::string kFailure = "  " BULLET " Picture 3 (WMF) " EM " its compressed data ends early.";
// Both counts come straight from shape_item_count and table_count, with no measuring.
const std::string kShapeItems =
    "5 shape/table item(s) found in the layout (1 table(s)). Table cell structure is not reconstructed.";
const std::string kGroups =
    "2 of those item(s) are grouped-shape holders: the group itself is not drawn, the shapes inside it are.";
const std::string kStyling =
    "Character/paragraph styling recovered and applied to the .docx and RTF: 2 formatting run(s) across 1 of 2 "
    "stories (font, size, bold/italic/underline, colour, alignment where decoded). Stories with no decodable format "
    "table are carried as plain text and say so.";
const std::string kDocxWritten =
    "Recovered text also written to a Word document (.docx): stories as headings, paragraphs preserved, page breaks "
    "between stories, with recovered character/paragraph styling applied where it could be decoded.";
const std::string kReadOnly = "Original source file was opened read-only and not rewritten.";
const std::string kTextWritten = "Plain-text flow also extracted alongside the RTF.";

// Full run with a layout, text extraction on and no preview. It pins the whole order: census, then
// the two page sentences, then the layout sentences after styling, and the warnings after the Word
// note.
TEST(IntegrityNotes, WithAPageLayoutEverySentenceInOrder) {
    const std::vector<std::string> expected = {
        kParsed2002,
        kChunks,
        "2 page(s) of the document were reconstructed and written to the PDF. That is the number reported as "
        "pages_recovered, and it is exactly the number of layout pages in the exported PDF (the recovery-notes page "
        "at the end is not one of your document's pages).",
        "1 page structure(s) listed shapes but none of them could be drawn, so no page was written for them rather "
        "than a blank page you could mistake for one of your own.",
        kPageSize,
        kStories,
        kFonts,
        kPictures,
        kFailures,
        kFailure,
        kShapeItems,
        kGroups,
        kStyling,
        "Layout PDF rendered with 2 shape(s) positioned at their recovered frame rectangles on correctly-sized pages "
        "(text frames show their linked text). WordArt, master-page art, colour schemes, shape fills/patterns and "
        "table cell layout are not reconstructed and are listed on the PDF's notes page.",
        "3 picture(s) drawn into the PDF at their recovered frame rectangles: 2 PNG, 1 JPEG. Transparency is carried "
        "through where the picture had it. No pixel is altered and nothing is re-compressed lossily, so no quality "
        "is lost " EM " a JPEG's own compressed data is passed straight through untouched, and a PNG's pixels are "
        "carried across exactly, re-packed losslessly into the form PDF requires.",
        "1 picture frame(s) could not have their picture drawn into the PDF (the reason for each is on the PDF's "
        "notes page). The frame outline is still shown where it sat, with nothing drawn inside it that could be "
        "mistaken for the missing picture.",
        "2 picture(s) stored in this file are exported beside the PDF but are not drawn on any page, because no frame "
        "that we could draw displays them. 1 of them are pattern/texture fills of a shape rather than pictures in a "
        "frame, and shape fills and patterns are not reconstructed. Every one of them is listed individually on the "
        "PDF's notes page with its own reason " EM " none is dropped quietly, and none is stood in for.",
        "3 recovered frame(s) sat outside the page area, in Publisher's off-page workspace. They are listed on the "
        "PDF's notes page rather than drawn past the page edge where you would never see them.",
        "4 frame(s) in the PDF are drawn as an outline captioned \"frame - contents not decoded\": we could position "
        "them but could not read what they held, so the caption says exactly that rather than leaving a box you "
        "might read as deliberately empty. Where these sit over artwork we did draw, the page looks busier than your "
        "original " EM " that is the cost of labelling every frame honestly instead of quietly hiding the ones that "
        "would spoil the picture.",
        "1 shape(s) were recovered structurally but had no decodable position; they are listed on the PDF notes page "
        "rather than drawn at a guessed location.",
        kDocxWritten,
        "first parser warning",
        "second parser warning",
        kReadOnly,
        kTextWritten,
    };
    EXPECT_EQ(native_integrity_notes(rich(), rich_layout(), true, false), expected);
}

// Same publication without a layout. The rebuilt and undrawable sentences collapse into the single
// no-page sentence, the render sentence and all five layout-picture sentences vanish, and the
// unpositioned-shapes sentence loses its notes-page clause.
TEST(IntegrityNotes, WithoutAPageLayoutNothingSpeaksOfDrawnPagesOrANotesPage) {
    const std::vector<std::string> expected = {
        kParsed2002,
        kChunks,
        "No page of this document could be reconstructed, so the page count is reported as not determined rather "
        "than guessed, and the PDF is a summary page.",
        kPageSize,
        kStories,
        kFonts,
        kPictures,
        kFailures,
        kFailure,
        kShapeItems,
        kGroups,
        kStyling,
        "1 shape(s) were recovered structurally but had no decodable position; they are not drawn at a guessed "
        "location.",
        kDocxWritten,
        "first parser warning",
        "second parser warning",
        kReadOnly,
        kTextWritten,
    };
    EXPECT_EQ(native_integrity_notes(rich(), std::nullopt, true, false), expected);
}

// The sentence, among the notes, that starts with `start`; empty when there is none.
std::string note_starting(const std::vector<std::string>& notes, std::string_view start) {
    // Returns the first match only, so each start prefix must pick out one sentence. An empty
    // return means absence, which is how cases expecting "" assert that a sentence was left out.
    for (const std::string& note : notes) {
        if (note.starts_with(start)) return note;
    }
    return {};
}

// One change applied to fresh copies of rich() and rich_layout(). Each change is a captureless
// lambda, so it converts to the plain function pointer.
struct NoteCase {
    const char* name;
    void (*change)(ParsedPublication&, LayoutDocument&);
    const char* start;     // the sentence looked for
    const char* expected;  // the whole sentence, or "" when it must be absent
};

// Worked cases: two four-byte sequences count as 2 characters. Resizing to three stories keeps 2
// runs in 1 styled story, but the ending follows the total of 3. A chunk count of 2 saturates
// further structures to 0. Moving frames to no page or page 9 keeps them positioned, because only
// the rectangle counts. A tally of a single zero entry still draws nothing.
const NoteCase kNoteCases[] = {
    {"one story takes the ending y", [](ParsedPublication& p, LayoutDocument&) { p.stories.resize(1); },
     "1 text stor", "1 text story recovered (5 characters) from the Quill store and written to the RTF flow."},
    {"characters outside the BMP count once",
     [](ParsedPublication& p, LayoutDocument&) { p.stories = {Story{"\xF0\x9F\x98\x80\xF0\x9F\x98\x80", {}, {}}}; },
     "1 text stor", "1 text story recovered (2 characters) from the Quill store and written to the RTF flow."},
    {"no story", [](ParsedPublication& p, LayoutDocument&) { p.stories.clear(); }, "No text stories",
     "No text stories could be recovered from the Quill text store."},
    {"no story has no styling sentence", [](ParsedPublication& p, LayoutDocument&) { p.stories.clear(); },
     "Character/paragraph", ""},
    {"no story has no Word sentence", [](ParsedPublication& p, LayoutDocument&) { p.stories.clear(); },
     "Recovered text", ""},
    {"styling counts the ending over all stories",
     [](ParsedPublication& p, LayoutDocument&) { p.stories.resize(3); }, "Character/paragraph",
     "Character/paragraph styling recovered and applied to the .docx and RTF: 2 formatting run(s) across 1 of 3 "
     "stories (font, size, bold/italic/underline, colour, alignment where decoded). Stories with no decodable "
     "format table are carried as plain text and say so."},
    {"one styled story of one",
     [](ParsedPublication& p, LayoutDocument&) { p.stories.resize(1); }, "Character/paragraph",
     "Character/paragraph styling recovered and applied to the .docx and RTF: 2 formatting run(s) across 1 of 1 "
     "story (font, size, bold/italic/underline, colour, alignment where decoded). Stories with no decodable format "
     "table are carried as plain text and say so."},
    {"no run at all", [](ParsedPublication& p, LayoutDocument&) { p.stories[0].runs.clear(); }, "No character",
     "No character/paragraph format table could be decoded for this document; the recovered text is carried as a "
     "plain, text-faithful flow (never guessed styling)."},
    {"twelve fonts are all listed", [](ParsedPublication& p, LayoutDocument&) { p.fonts = font_list(12); }, "Fonts",
     "Fonts referenced by the document: F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12. Font names are reported, "
     "not yet applied to the RTF."},
    {"no font", [](ParsedPublication& p, LayoutDocument&) { p.fonts.clear(); }, "Fonts", ""},
    {"page size with decimals",
     [](ParsedPublication& p, LayoutDocument&) { p.page_width_emu = 7562000; }, "Page size",
     "Page size 210.056 x 297 mm read from the document chunk."},
    {"page size needs both dimensions",
     [](ParsedPublication& p, LayoutDocument&) { p.page_height_emu.reset(); }, "Page size", ""},
    {"no chunk count, no census",
     [](ParsedPublication& p, LayoutDocument&) { p.page_chunk_count.reset(); }, "4 page chunk", ""},
    {"no chunk count, no page count sentence",
     [](ParsedPublication& p, LayoutDocument&) { p.page_chunk_count.reset(); }, "2 page(s) of the document", ""},
    {"unnamed structures have no names part",
     [](ParsedPublication& p, LayoutDocument&) {
         // With no name left, the names insert is empty and the parenthesised list disappears from
         // the census.
         for (PageStructure& s : p.page_structures) s.name.reset();
     },
     "4 page chunk",
     "4 page chunk(s) found in the layout directory. This is a count of internal structures, not a count of pages. "
     "Decoded from the file: 1 master/background page(s), 2 page(s) carrying shapes, and 1 further page "
     "structure(s) carrying nothing."},
    {"further structures stop at zero",
     [](ParsedPublication& p, LayoutDocument&) { p.page_chunk_count = 2; }, "2 page chunk",
     "2 page chunk(s) found in the layout directory. This is a count of internal structures, not a count of pages. "
     "Decoded from the file: 1 master/background page(s) (Master A, Back cover), 2 page(s) carrying shapes, and 0 "
     "further page structure(s) carrying nothing."},
    {"no undrawable structure",
     [](ParsedPublication&, LayoutDocument& l) { l.undrawable_page_structures = 0; }, "1 page structure(s)", ""},
    {"no picture", [](ParsedPublication& p, LayoutDocument&) { p.pictures.clear(); }, "No exportable",
     "No exportable embedded images found in the Escher delay stream."},
    {"no picture failure", [](ParsedPublication& p, LayoutDocument&) { p.picture_failures.clear(); }, "  ", ""},
    {"no shape item", [](ParsedPublication& p, LayoutDocument&) { p.shape_item_count = 0; }, "5 shape/table", ""},
    {"no group holder", [](ParsedPublication& p, LayoutDocument&) { p.group_holder_count = 0; }, "2 of those", ""},
    {"no frame rectangle, no render sentence",
     [](ParsedPublication& p, LayoutDocument&) { p.frames = {PlacedFrame{}}; }, "Layout PDF", ""},
    {"a frame off every page still counts as positioned",
     [](ParsedPublication& p, LayoutDocument&) { p.frames[0].page.reset(); p.frames[1].page = 9; }, "Layout PDF",
     "Layout PDF rendered with 2 shape(s) positioned at their recovered frame rectangles on correctly-sized pages "
     "(text frames show their linked text). WordArt, master-page art, colour schemes, shape fills/patterns and "
     "table cell layout are not reconstructed and are listed on the PDF's notes page."},
    {"no picture drawn", [](ParsedPublication&, LayoutDocument& l) { l.drawn_picture_tally.clear(); }, "No picture",
     "No picture could be drawn into the PDF for this document. Any pictures found are still exported beside it as "
     "their own files, and each one that could not be embedded is listed on the PDF's notes page with the reason."},
    {"a tally of zeros draws nothing",
     [](ParsedPublication&, LayoutDocument& l) { l.drawn_picture_tally = {{"PNG", 0}}; }, "No picture",
     "No picture could be drawn into the PDF for this document. Any pictures found are still exported beside it as "
     "their own files, and each one that could not be embedded is listed on the PDF's notes page with the reason."},
    {"unshown pictures without pattern fills have an empty insert",
     [](ParsedPublication&, LayoutDocument& l) { l.pattern_fill_pictures = 0; }, "2 picture(s) stored",
     "2 picture(s) stored in this file are exported beside the PDF but are not drawn on any page, because no frame "
     "that we could draw displays them. Every one of them is listed individually on the PDF's notes page with its "
     "own reason " EM " none is dropped quietly, and none is stood in for."},
    {"no unshown picture", [](ParsedPublication&, LayoutDocument& l) { l.unshown_pictures = 0; }, "2 picture(s)", ""},
    {"no undrawn frame", [](ParsedPublication&, LayoutDocument& l) { l.undrawn_picture_frames = 0; }, "1 picture frame",
     ""},
    {"no off-page frame", [](ParsedPublication&, LayoutDocument& l) { l.off_page_frames = 0; }, "3 recovered", ""},
    {"no undecoded frame", [](ParsedPublication&, LayoutDocument& l) { l.undecoded_frames = 0; }, "4 frame(s)", ""},
    {"no unpositioned shape", [](ParsedPublication& p, LayoutDocument&) { p.unpositioned_shape_count = 0; },
     "1 shape(s)", ""},
    {"Publisher 2000 version name", [](ParsedPublication& p, LayoutDocument&) { p.is_2002_or_later = false; },
     "Microsoft", "Microsoft Publisher 2000 document parsed natively (in-house OLE2/CFB + Quill + Escher reader)."},
};

// The layout is passed as a plain LayoutDocument that converts to an engaged optional, so every
// case here runs with a layout.
TEST(IntegrityNotes, EachSentenceAppearsOnlyWhenItsConditionHolds) {
    for (const NoteCase& c : kNoteCases) {
        SCOPED_TRACE(c.name);
        ParsedPublication p = rich();
        LayoutDocument layout = rich_layout();
        c.change(p, layout);
        // Only the looked-for sentence is compared, so a change that also moves other sentences
        // does not fail a case.
        EXPECT_EQ(note_starting(native_integrity_notes(p, layout, true, false), c.start), c.expected);
    }
}

TEST(IntegrityNotes, WarningsSitBetweenTheWordNoteAndTheReadOnlyNote) {
    ParsedPublication p = rich();
    // Stories are cleared so that the Word note is absent from the notes.
    p.stories.clear();  // no Word note: the warnings then follow the layout sentences directly
    for (const auto& layout : {std::optional<LayoutDocument>(rich_layout()), std::optional<LayoutDocument>()}) {
        const auto notes = native_integrity_notes(p, layout, false, false);
        ASSERT_GE(notes.size(), 5u);
        const std::size_t n = notes.size();
        // The fifth sentence from the end is the unpositioned-shapes one, found at offset 2 after
        // its leading "1 ". Both the layout and the no-layout wording share that opening, so one
        // check covers both loop passes.
        EXPECT_EQ(notes[n - 5].find("shape(s) were recovered structurally"), 2u);
        EXPECT_EQ(notes[n - 4], "first parser warning");
        EXPECT_EQ(notes[n - 3], "second parser warning");
        EXPECT_EQ(notes[n - 2], kReadOnly);
    }
}

// Runs every pairing of extract_text and preview, with and without a layout, against a baseline
// with extraction and no preview. The sizes must match and the last sentence must follow the
// table. Every other sentence except the Word note must equal the baseline at the same index,
// which proves preview moves nothing else.
TEST(IntegrityNotes, ThePreviewDiffersOnlyInTheTwoSentencesAboutTheExport) {
    struct Case {
        bool extract_text;
        bool preview;
        const char* last;
    };
    const Case cases[] = {
        {true, true, "A plain-text flow will be extracted alongside the RTF when you export."},
        {true, false, "Plain-text flow also extracted alongside the RTF."},
        {false, true, "Pass --extract-text to also emit a plain-text flow."},
        {false, false, "Pass --extract-text to also emit a plain-text flow."},
    };
    const std::string docx_preview =
        "Recovered text will be written to a Word document (.docx) when you export: stories as headings, paragraphs "
        "preserved, page breaks between stories, with recovered character/paragraph styling applied where it could "
        "be decoded.";
    for (const auto& layout : {std::optional<LayoutDocument>(rich_layout()), std::optional<LayoutDocument>()}) {
        const auto exported = native_integrity_notes(rich(), layout, true, false);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.last) + (layout ? " with layout" : " without layout"));
            auto notes = native_integrity_notes(rich(), layout, c.extract_text, c.preview);
            ASSERT_EQ(notes.size(), exported.size());
            EXPECT_EQ(notes.back(), c.last);
            EXPECT_EQ(note_starting(notes, "Recovered text"), c.preview ? docx_preview : kDocxWritten);
            // The loop stops before the last sentence, which the table already checked.
            for (std::size_t i = 0; i + 1 < notes.size(); ++i) {
                if (notes[i].starts_with("Recovered text")) continue;
                EXPECT_EQ(notes[i], exported[i]);
            }
        }
    }
}

// A default publication reads as pre-2002 and has no chunk count, so it gets no census and no page
// sentence. The no-stories and no-pictures sentences still appear, because those are emitted on
// empty input.
TEST(IntegrityNotes, AnEmptyPublicationGetsTheFixedSentencesOnly) {
    ParsedPublication p;
    const std::vector<std::string> expected = {
        "Microsoft Publisher 2000 document parsed natively (in-house OLE2/CFB + Quill + Escher reader).",
        "No text stories could be recovered from the Quill text store.",
        "No exportable embedded images found in the Escher delay stream.",
        kReadOnly,
        "Pass --extract-text to also emit a plain-text flow.",
    };
    EXPECT_EQ(native_integrity_notes(p, std::nullopt, false, false), expected);
}

const std::string kStylingLimitation =
    "Character/paragraph styling (font, size, bold/italic/underline, colour, alignment) is applied to the .docx and "
    "RTF where it was decoded; any run whose format could not be read is carried as plain text and reported, never "
    "guessed.";
const std::string kNoStylingLimitation =
    "No character/paragraph format table could be decoded for this document, so the text is carried as a plain, "
    "text-faithful flow (styling never guessed).";
const std::string kFresh =
    "These notes are generated fresh for every file: anything that could not be read is reported here in plain words "
    EM " never guessed, never invented.";
const std::string kNoGeometry =
    "No positionable shape geometry was decoded for this document, so the PDF is a summary page rather than a "
    "positioned layout render (nothing is drawn at a guessed position).";
const std::string kPublisher2000 =
    "Publisher 2000 files: the page/shape layout directory uses an earlier encoding; where its geometry could not be "
    "decoded on this file, text and images are still recovered but shapes are not positioned in the PDF.";
const std::string kNotDetermined =
    "No page of this document could be reconstructed, so the number of pages is reported as not determined rather "
    "than guessed. Your text, images and page size are still recovered and reported normally.";

// With a layout every slot takes its positioned wording. The page-count sentence reports 2 rebuilt
// pages against the 4 chunks of rich(), and rich()'s rectangles keep the count at seven.
TEST(Limitations, WithAPageLayoutTheyDescribeThePositionedPdf) {
    const std::vector<std::string> expected = {
        kStylingLimitation,
        "The PDF is a positioned layout render: text frames are drawn at their recovered frame rectangles on "
        "correctly-sized pages, and recovered photographs and pictures are drawn inside their own frames. It is not "
        "print-fidelity typography and does not reconstruct WordArt, master-page art, colour schemes, shape "
        "fills/patterns or table cell layout (each is listed on the PDF notes page).",
        "Pictures are drawn into the PDF where the format allows it losslessly: JPEG photographs pass straight "
        "through, and PNG pictures are embedded with their transparency carried over. A picture stored as a vector "
        "metafile (WMF/EMF/PICT), a palette or 16-bit PNG, a TIFF, or an embedded DIB bitmap is NOT drawn into the "
        "PDF: it is exported beside the PDF as its own real file, and it is listed on the PDF's notes page with the "
        "reason, so nothing is lost quietly. Opening a metafile may need a metafile-aware viewer (Word, LibreOffice, "
        "or an image tool).",
        "Tables' cell/visual layout, WordArt, master-page resolution, colour schemes, and shape fills/patterns are "
        "not reconstructed. A picture the document uses as a shape's pattern fill is still exported as its own file "
        "and listed on the PDF's notes page with that reason, rather than being drawn.",
        "The Word (.docx) export carries the recovered text flow with its recovered styling; it is not a pixel "
        "replica of the original frame positions (the PDF shows the positioned layout).",
        "The page count reported is what was reconstructed, not a claim about the original: 2 page(s) of this "
        "document were rebuilt, and the exported PDF holds exactly that many layout pages. A page of the original "
        "that carried nothing we could place is reported as such and is not counted, so if your document has more "
        "pages than that, the difference is pages we could not rebuild rather than pages you do not have. The file's "
        "layout directory separately lists 4 internal page structure(s), which is not a page count and is reported "
        "as chunks.",
        kFresh,
    };
    EXPECT_EQ(native_limitations(rich(), rich_layout()), expected);
}

// Without a layout every slot but styling and the fresh-notes sentence switches to its no-layout
// wording. Styling is unchanged because it depends only on runs.
TEST(Limitations, WithoutAPageLayoutTheyDescribeTheSummaryPdf) {
    const std::vector<std::string> expected = {
        kStylingLimitation,
        "No page of this document could be reconstructed, so the PDF is a summary page rather than a positioned "
        "layout render (nothing is drawn at a guessed position).",
        "No picture is drawn into the PDF, because no page of this document could be reconstructed. Every picture is "
        "exported beside the PDF as its own real file, so nothing is lost quietly. Opening a metafile may need a "
        "metafile-aware viewer (Word, LibreOffice, or an image tool).",
        "Tables' cell/visual layout, WordArt, master-page resolution, colour schemes, and shape fills/patterns are "
        "not reconstructed. A picture the document uses as a shape's pattern fill is still exported as its own file "
        "rather than being drawn.",
        "The Word (.docx) export carries the recovered text flow with its recovered styling; it is not a pixel "
        "replica of the original frame positions.",
        kNotDetermined,
        kFresh,
    };
    EXPECT_EQ(native_limitations(rich(), std::nullopt), expected);
}

// Only a pre-2002 file with no rectangle gets the eighth sentence, whether or not a layout exists,
// and a 2002 file never does. With no rectangle the geometry slot is the no-geometry sentence even
// with a layout. With rectangles and no layout it is the summary wording.
TEST(Limitations, StylingGeometryAndThePublisher2000Sentence) {
    struct Case {
        const char* name;
        bool is_2002_or_later;
        bool runs;
        bool rectangles;
        bool layout;
        std::vector<std::string> expected;  // the first two and, when there are eight, the last
    };
    const std::string summary_pdf =
        "No page of this document could be reconstructed, so the PDF is a summary page rather than a positioned "
        "layout render (nothing is drawn at a guessed position).";
    const Case cases[] = {
        {"2000 without rectangles gets eight", false, false, false, false,
         {kNoStylingLimitation, kNoGeometry, kPublisher2000}},
        {"2000 with a layout but no rectangle", false, true, false, true,
         {kStylingLimitation, kNoGeometry, kPublisher2000}},
        {"2000 with rectangles gets seven", false, true, true, false, {kStylingLimitation, summary_pdf}},
        {"2002 without rectangles never gets the eighth", true, false, false, false,
         {kNoStylingLimitation, kNoGeometry}},
        {"2002 with rectangles and no layout", true, true, true, false, {kStylingLimitation, summary_pdf}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParsedPublication p = rich();
        p.is_2002_or_later = c.is_2002_or_later;
        // Clearing the only story's runs leaves no run at all, so slot 0 becomes the unstyled
        // wording.
        if (!c.runs) p.stories[0].runs.clear();
        // Two default frames carry no rectangle, so positioned_frames drops to zero.
        if (!c.rectangles) p.frames = {PlacedFrame{}, PlacedFrame{}};
        const auto layout = c.layout ? std::optional<LayoutDocument>(rich_layout()) : std::nullopt;
        const auto limitations = native_limitations(p, layout);
        // Three expected entries mark an eight-sentence case, and two mark a seven-sentence case.
        ASSERT_EQ(limitations.size(), c.expected.size() == 3 ? 8u : 7u);
        EXPECT_EQ(limitations[0], c.expected[0]);
        EXPECT_EQ(limitations[1], c.expected[1]);
        if (c.expected.size() == 3) {
            EXPECT_EQ(limitations.back(), c.expected[2]);
        }
    }
}

TEST(Limitations, AnEmptyPublicationIsUnstyledAndHasNoPageCount) {
    ParsedPublication p;
    // Set to 2002 or later so the eighth sentence cannot appear and the count stays at seven.
    p.is_2002_or_later = true;
    const auto limitations = native_limitations(p, std::nullopt);
    ASSERT_EQ(limitations.size(), 7u);
    EXPECT_EQ(limitations[0], kNoStylingLimitation);
    // Slot 5 is the page-count slot, which without a layout always holds the not-determined
    // sentence.
    EXPECT_EQ(limitations[5], kNotDetermined);
}

// With a layout but no chunk count, the sentence stays and value_or fills in 0 structures.
TEST(Limitations, PageCountWithALayoutButNoChunkCountSaysZeroChunks) {
    ParsedPublication p = rich();
    p.page_chunk_count.reset();
    const auto limitations = native_limitations(p, rich_layout());
    EXPECT_NE(limitations[5].find("2 page(s) of this document were rebuilt"), std::string::npos);
    EXPECT_NE(limitations[5].find("separately lists 0 internal page structure(s)"), std::string::npos);
}

// Without a rebuilt page the PDF is the one-page summary: whatever the publication holds, no sentence may
// describe pages drawn into it or its notes page.
TEST(NotesWithoutLayout, NeverDescribeAPdfThatWasNotWritten) {
    // These phrases occur only in with-layout wordings. The check runs on an empty publication and
    // a pre-2002 rich one, under both preview settings, over the notes and limitations merged into
    // one list.
    const char* const forbidden[] = {"notes page", "Layout PDF rendered", "written to the PDF", "drawn into the PDF at",
                                     "positioned layout render:", "shows the positioned layout",
                                     "Pictures are drawn into the PDF"};
    std::vector<ParsedPublication> publications = {ParsedPublication{}, rich()};
    publications.back().is_2002_or_later = false;
    for (const ParsedPublication& p : publications) {
        for (bool preview : {false, true}) {
            std::vector<std::string> all = native_integrity_notes(p, std::nullopt, true, preview);
            const auto limitations = native_limitations(p, std::nullopt);
            all.insert(all.end(), limitations.begin(), limitations.end());
            for (const std::string& sentence : all) {
                for (const char* phrase : forbidden) EXPECT_EQ(sentence.find(phrase), std::string::npos) << sentence;
            }
        }
    }
}

TEST(TallyText, CountThenLabelJoinedInListOrder) {
    // An empty tally gives an empty string. Labels containing spaces are carried whole, and counts
    // above nine print in full.
    EXPECT_EQ(tally_text({}), "");
    EXPECT_EQ(tally_text({{"PNG", 2}}), "2 PNG");
    EXPECT_EQ(tally_text({{"JPEG", 1}, {"PNG", 2}, {"GIF image", 10}}), "1 JPEG, 2 PNG, 10 GIF image");
}

TEST(IntegrityNotes, StoredPictureTallyFollowsFirstAppearance) {
    ParsedPublication p;
    // WMF appears first and again third, so it leads with 2. The labels come from
    // picture_kind_label and carry their descriptions in parentheses.
    p.pictures = {EmbeddedPicture{{}, 1, PictureKind::Wmf}, EmbeddedPicture{{}, 2, PictureKind::Jpeg},
                  EmbeddedPicture{{}, 3, PictureKind::Wmf}, EmbeddedPicture{{}, 4, PictureKind::Bmp}};
    EXPECT_EQ(note_starting(native_integrity_notes(p, std::nullopt, false, false), "4 embedded"),
              "4 embedded image(s) exported alongside the flows: 2 WMF (decompressed metafile), 1 JPEG, 1 BMP (rebuilt "
              "from embedded DIB).");
}

}  // namespace
}  // namespace tw
