#include <algorithm>
#include <vector>

#include "common/text_format.h"
#include "pdf/pdf.h"
#include "pdf/pdf_parts.h"
#include "pdf/pdf_texts.h"
#include "pdf/text_wrap.h"
#include "pdf/win_ansi.h"

namespace tw {

namespace {

constexpr double kFirstLineY = 712;
constexpr double kLineAdvance = 14;
// No line of the notes page is set below this baseline.
constexpr double kBottomMargin = 24;
constexpr std::size_t kMaxListEntries = 40;
// The room between the page's two 54-point margins at ten points, in thousandths of the font size.
constexpr double kTextWidth = (612.0 - 2 * 54) * 1000 / 10;
// A wrapped entry's further lines start about where its text does, after the entry's "  - ".
constexpr std::string_view kContinuationIndent = "    ";

// "1 0 0 1 54 y Tm (codes) Tj\n" for WinAnsi bytes; y then moves one line down.
void write_notes_codes(std::string& content, double& y, std::string_view codes) {
    content += "1 0 0 1 54 ";  // every line starts 54 points from the left edge
    append_pdf_real(content, y);
    content += " Tm (";
    append_pdf_literal(content, codes);
    content += ") Tj\n";
    y -= kLineAdvance;
}

std::uint64_t codes_width(std::string_view codes) {
    std::uint64_t width = 0;
    for (char c : codes) width += helvetica_width(static_cast<std::uint8_t>(c));
    return width;
}

// The lines one entry takes, as WinAnsi bytes: the entry's "  - " and its note, broken at spaces so that no line
// runs past the right margin (a note is often longer than the page is wide), the further lines indented.
std::vector<std::string> entry_lines(std::string_view note) {
    const std::string bullet = win_ansi_codes(fill_text(pdf_text::kListEntry, {""}), Unshown::Space);
    const std::vector<std::string> paragraphs = {std::string(note)};
    LineWrapper wrapper(paragraphs, kTextWidth - static_cast<double>(codes_width(bullet)));
    std::vector<std::string> lines;
    std::string_view line;
    while (wrapper.next(line)) {
        lines.push_back((lines.empty() ? bullet : std::string(kContinuationIndent)) + std::string(line));
    }
    return lines;
}

// True when count lines starting at y all stay on or above the bottom margin.
bool lines_fit(double y, std::size_t count) {
    return count == 0 || y - kLineAdvance * static_cast<double>(count - 1) >= kBottomMargin;
}

// A blank line, the heading and the entries, as many as fit while reserve_after lines stay free below the list
// for what follows it. A list cut short, by the room or by the entry limit, ends with the "more" line, for which
// room is always kept.
void write_list(std::string& content, double& y, std::string_view heading, const std::vector<std::string>& notes,
                std::size_t reserve_after) {
    write_notes_line(content, y, "");
    write_notes_line(content, y, heading);
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const bool last = i + 1 == notes.size();
        const std::vector<std::string> lines = i < kMaxListEntries ? entry_lines(notes[i]) : std::vector<std::string>{};
        if (i == kMaxListEntries || !lines_fit(y, lines.size() + (last ? 0 : 1) + reserve_after)) {
            write_notes_line(content, y, pdf_text::kListMore);
            return;
        }
        for (const std::string& line : lines) write_notes_codes(content, y, line);
    }
}

}  // namespace

void write_notes_line(std::string& content, double& y, std::string_view text) {
    write_notes_codes(content, y, win_ansi_codes(text, Unshown::Space));
}

std::string notes_content(const LayoutDocument& document) {
    std::string content(pdf_text::kNotesHeading);
    double y = kFirstLineY;
    write_notes_line(content, y, fill_text(pdf_text::kNotesDocument, {document.title}));
    for (std::string_view line : pdf_text::kNotesFixedLines) write_notes_line(content, y, line);

    // After the first list: the second list's blank line, heading and one line, when it is there; then the
    // closing blank line and sentence.
    constexpr std::size_t kClosingLines = 2;
    constexpr std::size_t kSecondListLeast = 3;
    if (!document.unplaced_notes.empty()) {
        const std::size_t after =
            kClosingLines + (document.undrawn_picture_notes.empty() ? 0 : kSecondListLeast);
        write_list(content, y, pdf_text::kUnplacedHeading, document.unplaced_notes, after);
    }
    if (!document.undrawn_picture_notes.empty()) {
        write_list(content, y, pdf_text::kUndrawnHeading, document.undrawn_picture_notes, kClosingLines);
    }
    write_notes_line(content, y, "");
    write_notes_line(content, y, pdf_text::kClosing);
    content += "ET\n";
    return content;
}

}  // namespace tw
