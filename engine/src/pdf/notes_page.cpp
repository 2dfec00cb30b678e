#include <algorithm>
#include <vector>

#include "common/text_format.h"
#include "pdf/pdf.h"
#include "pdf/pdf_parts.h"
#include "pdf/pdf_texts.h"

namespace tw {

namespace {

constexpr double kFirstLineY = 712;
constexpr double kLineAdvance = 14;
// No line of the notes page is set below this baseline.
constexpr double kBottomMargin = 24;
constexpr std::size_t kMaxListEntries = 40;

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
        if (i == kMaxListEntries || !lines_fit(y, (last ? 1 : 2) + reserve_after)) {
            write_notes_line(content, y, pdf_text::kListMore);
            return;
        }
        write_notes_line(content, y, fill_text(pdf_text::kListEntry, {notes[i]}));
    }
}

}  // namespace

void write_notes_line(std::string& content, double& y, std::string_view text) {
    content += "1 0 0 1 54 ";  // every line starts 54 points from the left edge
    append_pdf_real(content, y);
    content += " Tm (";
    content += pdf_escape_text(text);
    content += ") Tj\n";
    y -= kLineAdvance;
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
