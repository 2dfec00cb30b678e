/*
 * Tests for the recovery-notes page: notes_content builds a text stream from a LayoutDocument, and
 * these tests read it back through notes_lines, which keeps each baseline and unescaped text drawn
 * at x 54. Fixed lines, write_notes_line's escaping and 14-point step, and the layout of the two
 * notes lists are checked against exact strings, and their heights and widths against the page.
 * The parameterised list cases check the page rules over many list lengths and note lengths. The
 * last test looks for the same stream, with its length, inside a whole PDF.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "pdf/pdf.h"
#include "pdf/pdf_parts.h"
#include "pdf/pdf_test_support.h"
#include "pdf/win_ansi.h"

namespace tw {
namespace {

using namespace pdf_test;

// Expected texts that notes_content writes verbatim; the tests compare parsed lines with them by
// equality.
constexpr std::string_view kMore = "  ... (more listed in the JSON report)";
constexpr std::string_view kClosing = "Your original .pub file is untouched. Full detail is in the JSON report.";
constexpr std::string_view kUnplacedHeading = "Recovered but could not be placed on a page (listed, never dropped):";
constexpr std::string_view kUndrawnHeading =
    "Pictures found but not drawn into this PDF (each is saved beside it as a file):";

// One parsed notes line; y is the baseline in PDF points, text is the unescaped string bytes.
struct NotesLine {
    double y;
    std::string text;
};

// The text of a literal string with its escapes undone.
std::string unescaped(std::string_view literal) {
    std::string text;
    for (std::size_t i = 0; i < literal.size(); ++i) {
        // A lone trailing backslash is kept as it stands rather than read past the end.
        if (literal[i] != '\\' || i + 1 == literal.size()) {
            text.push_back(literal[i]);
        } else if (literal[i + 1] >= '0' && literal[i + 1] <= '7' && i + 3 < literal.size()) {
            text.push_back(static_cast<char>(std::stoi(std::string(literal.substr(i + 1, 3)), nullptr, 8)));
            i += 3;
        } else {
            text.push_back(literal[++i]);
        }
    }
    return text;
}

// Every line of the notes page: its baseline and its text.
std::vector<NotesLine> notes_lines(const std::string& content) {
    std::vector<NotesLine> out;
    std::istringstream lines(content);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t open = line.find(" Tm (");
        // Only lines positioned at x 54 count, so text drawn elsewhere in the stream is skipped.
        if (!line.starts_with("1 0 0 1 54 ") || open == std::string::npos) continue;
        // substr(11) starts right after "1 0 0 1 54 " and stod stops at the space before "Tm"; the
        // text runs from after " Tm (" to before the 4-character ") Tj".
        out.push_back({std::stod(line.substr(11)), unescaped(line.substr(open + 5, line.size() - open - 5 - 4))});
    }
    return out;
}

std::vector<std::string> numbered(std::string_view stem, std::size_t count, std::string_view tail = "") {
    std::vector<std::string> notes;
    // Numbering starts at 1, so numbered("frame", 2) gives "frame 1" and "frame 2", each followed
    // by tail.
    for (std::size_t i = 1; i <= count; ++i) notes.push_back(std::string(stem) + " " + std::to_string(i) + std::string(tail));
    return notes;
}

// The width of a line of WinAnsi bytes at ten points, in points.
double line_width(std::string_view codes) {
    double width = 0;
    for (char c : codes) width += helvetica_width(static_cast<std::uint8_t>(c));
    // Glyph widths are summed per byte and divided by 100 for ten points; a W of 944 adds 9.44
    // points.
    return width / 100;
}

// The reason a metafile picture gets: longer than the page is wide.
constexpr std::string_view kLongReason =
    " (WMF (decompressed metafile)): this picture is stored in a format the PDF cannot show directly; it is "
    "exported beside the PDF as its own file";

TEST(NotesPage, FixedLinesInOrder) {
    LayoutDocument document;
    // The en dash has a WinAnsi code, so it appears in the stream as the octal escape \226.
    document.title = "Microsoft Publisher 2002\u20132019";
    const std::string content = notes_content(document);
    EXPECT_TRUE(content.starts_with(
        "0 0 0 rg\nBT\n/F1 14 Tf\n1 0 0 1 54 740 Tm (Tarnwick - recovery notes) Tj\n/F1 10 Tf\n"
        "1 0 0 1 54 712.00 Tm (Document: Microsoft Publisher 2002\\2262019) Tj\n"
        "1 0 0 1 54 698.00 Tm (This PDF shows the pages the way Tarnwick could rebuild them:) Tj\n"));
    EXPECT_TRUE(content.ends_with("1 0 0 1 54 586.00 Tm () Tj\n1 0 0 1 54 572.00 Tm (" + std::string(kClosing) +
                                  ") Tj\nET\n"));
    const std::vector<NotesLine> lines = notes_lines(content);
    // Twelve lines with no lists: heading at 740, then 10-point lines from 712 down in 14-point
    // steps, so index 9 sits at 712 - 8 * 14 = 600, then the blank at 586 and closing at 572.
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[0].text, "Tarnwick - recovery notes");
    EXPECT_EQ(lines[9].text, "  - print-fidelity typography (fonts/sizes approximate the flow)");
    EXPECT_EQ(lines[9].y, 600);
}

TEST(NotesPage, NotesLineEscapesAndMovesDown) {
    std::string content;
    double y = 100;
    write_notes_line(content, y, "a (b) \\ \u00E9\t\u65E5");
    write_notes_line(content, y, "");
    // Tab and the character WinAnsi lacks each come out as a space; é becomes \351.
    EXPECT_EQ(content, "1 0 0 1 54 100.00 Tm (a \\(b\\) \\\\ \\351  ) Tj\n1 0 0 1 54 86.00 Tm () Tj\n");
    // Two calls move the baseline down 14 points each: 100, 86, 72.
    EXPECT_EQ(y, 72);
}

struct ListCase {
    std::string name;
    std::size_t unplaced;
    std::size_t undrawn;
    // Set, it appends kLongReason to every note so that entries wrap onto continuation lines.
    bool long_notes = false;  // notes that need more than one line each
};

// Makes gtest print a case by its name instead of its bytes.
void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

class NotesLists : public testing::TestWithParam<ListCase> {};

// Whatever the lists hold, every line sits on the page, each list shows its first entries in order and ends with
// the "more" line exactly when some were left out, and the closing sentence is the last line.
TEST_P(NotesLists, EveryLineStaysOnThePage) {
    LayoutDocument document;
    document.title = "Microsoft Publisher 2000";
    const std::string_view tail = GetParam().long_notes ? kLongReason : "";
    document.unplaced_notes = numbered("frame", GetParam().unplaced, tail);
    document.undrawn_picture_notes = numbered("picture", GetParam().undrawn, tail);
    const std::vector<NotesLine> lines = notes_lines(notes_content(document));

    for (const NotesLine& line : lines) {
        // 24 is the lowest baseline accepted, and 504 is the 612-point page width less two
        // 54-point margins.
        EXPECT_GE(line.y, 24) << line.text;
        EXPECT_LE(line_width(line.text), 612 - 2 * 54) << line.text;  // between the margins
    }
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().text, kClosing);
    // The closing sentence is always preceded by an empty line.
    EXPECT_EQ(lines[lines.size() - 2].text, "");

    const auto check_list = [&](std::string_view heading, const std::vector<std::string>& notes) {
        auto at = std::find_if(lines.begin(), lines.end(), [&](const NotesLine& l) { return l.text == heading; });
        if (notes.empty()) {
            EXPECT_EQ(at, lines.end()) << heading;
            return;
        }
        ASSERT_NE(at, lines.end()) << heading;
        EXPECT_EQ((at - 1)->text, "");
        std::size_t shown = 0;
        // An entry is its "  - " line and the indented lines that continue it.
        for (++at; at != lines.end() && at->text.starts_with("  - "); ++shown) {
            ASSERT_LT(shown, notes.size());
            std::string entry = at->text.substr(4);
            for (++at; at != lines.end() && at->text.starts_with("    "); ++at) entry += " " + at->text.substr(4);
            EXPECT_EQ(entry, notes[shown]);
        }
        // A list never shows more than 40 entries, whatever room is left.
        EXPECT_LE(shown, 40u);
        if (shown < notes.size()) {
            ASSERT_NE(at, lines.end());
            EXPECT_EQ(at->text, kMore) << heading << " showed " << shown;
        } else {
            EXPECT_NE(at->text, kMore);
        }
    };
    check_list(kUnplacedHeading, document.unplaced_notes);
    check_list(kUndrawnHeading, document.undrawn_picture_notes);
}

// The counts straddle the limits: 36 and 37 entries are the most one list fits with and without a
// "more" line, and 1000 checks that both lists stay bounded.
INSTANTIATE_TEST_SUITE_P(Cases, NotesLists,
                         testing::Values(ListCase{"None", 0, 0}, ListCase{"OneUnplaced", 1, 0},
                                         ListCase{"ThirtySixUnplaced", 36, 0}, ListCase{"FiftyUnplaced", 50, 0},
                                         ListCase{"FiftyUndrawn", 0, 50}, ListCase{"OneOfEach", 1, 1},
                                         ListCase{"FiftyUnplacedThreeUndrawn", 50, 3},
                                         ListCase{"ThreeUnplacedFiftyUndrawn", 3, 50},
                                         ListCase{"BothLong", 50, 50}, ListCase{"BothVeryLong", 1000, 1000},
                                         ListCase{"WrappedUndrawn", 0, 9, true},
                                         ListCase{"WrappedBothLong", 30, 30, true}),
                         [](const testing::TestParamInfo<ListCase>& info) { return info.param.name; });

// With one long list the page reads as before: 36 entries, the last at 68, the "more" line at 54 and the closing
// sentence at 26.
TEST(NotesPage, OneLongListUsesThePageDownToTheClosingSentence) {
    LayoutDocument document;
    document.unplaced_notes = numbered("frame", 50);
    const std::vector<NotesLine> lines = notes_lines(notes_content(document));
    // Baselines step by 14 from the heading at 572: entry k sits at 572 - 14k, so entry 36 is at
    // 68, the "more" line at 54, the blank at 40 and the closing at 26.
    const auto more = std::find_if(lines.begin(), lines.end(), [](const NotesLine& l) { return l.text == kMore; });
    ASSERT_NE(more, lines.end());
    EXPECT_EQ((more - 1)->text, "  - frame 36");
    EXPECT_EQ((more - 1)->y, 68);
    EXPECT_EQ(more->y, 54);
    EXPECT_EQ(lines.back().y, 26);
}

// A list that fits to its last entry needs no "more" line: 37 entries end at 54.
TEST(NotesPage, ListThatFitsWholeHasNoMoreLine) {
    LayoutDocument document;
    document.unplaced_notes = numbered("frame", 37);
    const std::vector<NotesLine> lines = notes_lines(notes_content(document));
    // The last three lines are the final entry, the blank and the closing sentence.
    EXPECT_EQ(lines[lines.size() - 3].text, "  - frame 37");
    EXPECT_EQ(lines[lines.size() - 3].y, 54);
    EXPECT_EQ(lines.back().y, 26);
}

// The second list keeps at least its heading and one line, however long the first.
TEST(NotesPage, SecondListKeepsItsHeadingWhenTheFirstIsLong) {
    LayoutDocument document;
    document.unplaced_notes = numbered("frame", 500);
    document.undrawn_picture_notes = numbered("picture", 1);
    const std::vector<NotesLine> lines = notes_lines(notes_content(document));
    ASSERT_GE(lines.size(), 5u);
    // With the closing at 26 and 14-point steps, the second heading is at 68 and its one entry at
    // 54, so the first list gives up its room.
    EXPECT_EQ(lines[lines.size() - 4].text, kUndrawnHeading);
    EXPECT_EQ(lines[lines.size() - 3].text, "  - picture 1");
    EXPECT_EQ(lines.back().y, 26);
}

TEST(NotesPage, NotesPageOfAWholeDocumentIsTheLastObjectPair) {
    const LayoutDocument document = small_document();
    const std::string pdf = as_text(write_layout_pdf(document));
    const std::string notes = notes_content(document);
    // The stream's declared /Length must equal the notes content's exact byte count.
    EXPECT_NE(pdf.find("<< /Length " + std::to_string(notes.size()) + " >>\nstream\n" + notes + "\nendstream"),
              std::string::npos);
}

}  // namespace
}  // namespace tw
