#include "pdf/pdf_parts.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <type_traits>

#include "pdf/pdf.h"
#include "pdf/pdf_texts.h"
#include "pdf/text_wrap.h"
#include "pdf/win_ansi.h"

namespace tw {

namespace {

constexpr double kFootNoteX = 18;
constexpr double kFootNoteLastY = 22;
constexpr double kFootNoteAdvance = 10;

// "1 0 0 1 x y Tm (text) Tj\n" with text already escaped.
void append_shown_line(std::string& out, double x, double y, std::string_view escaped) {
    out += "1 0 0 1 ";
    append_pdf_real(out, x);
    out.push_back(' ');
    append_pdf_real(out, y);
    out += " Tm (";
    out += escaped;
    out += ") Tj\n";
}

// "x y w h re " for the frame's rectangle.
void append_frame_rect(std::string& out, const LayoutItem& item, double bottom) {
    for (const double value : {item.x, bottom, item.width, item.height}) {
        append_pdf_real(out, value);
        out.push_back(' ');
    }
    out += "re ";
}

void append_outline(std::string& out, const LayoutItem& item, double bottom) {
    append_frame_rect(out, item, bottom);
    out += "S\n";
}

// A grey nine-point caption across the middle of the frame.
void append_caption(std::string& out, const LayoutItem& item, double bottom, std::string_view caption) {
    out += "0.3 0.3 0.3 rg\nBT\n/F1 9 Tf\n";
    append_shown_line(out, item.x + kTextFrameInset, bottom + item.height / 2, pdf_escape_text(caption));
    out += "ET\n";
}

// The image fills the frame; a cropped one fills the larger rectangle its whole picture would take, shifted by the
// cut on its left and bottom, and only the part inside the frame shows.
void append_picture(std::string& out, const LayoutItem& item, double bottom, const layout::Picture& picture) {
    out += "q\n";
    double x = item.x;
    double y = bottom;
    double width = item.width;
    double height = item.height;
    if (picture.crop) {
        const layout::Crop& crop = *picture.crop;
        width = item.width / (1 - crop.left - crop.right);
        height = item.height / (1 - crop.top - crop.bottom);
        x = item.x - crop.left * width;
        y = bottom - crop.bottom * height;
        append_frame_rect(out, item, bottom);
        out += "W n\n";
    }
    append_pdf_real(out, width);
    out += " 0 0 ";
    append_pdf_real(out, height);
    out.push_back(' ');
    append_pdf_real(out, x);
    out.push_back(' ');
    append_pdf_real(out, y);
    out += " cm\n/Im";
    append_pdf_integer(out, *picture.image);
    out += " Do\nQ\n";
}

// The frame's paragraphs wrapped to its width, one line every 12 points from 12 points below its top, as long
// as a baseline stays on or above its bottom edge.
void append_text_frame(std::string& out, const LayoutItem& item, double top, double bottom,
                       const layout::TextFrame& frame, TextBudget& budget) {
    static const std::vector<std::string> kNoLines;
    LineWrapper wrapper(frame.lines ? *frame.lines : kNoLines, text_line_width(item.width), frame.start);
    const std::uint64_t capacity = text_line_capacity(item.height);
    std::string lines;
    std::string escaped;
    std::string_view line;
    for (std::uint64_t n = 1; n <= capacity; ++n) {
        const double baseline = top - kTextFrameLineAdvance * static_cast<double>(n);
        if (!wrapper.next(line)) break;
        escaped.clear();
        append_pdf_literal(escaped, line);
        append_shown_line(lines, item.x + kTextFrameInset, baseline, escaped);
        if (lines.size() > budget.remaining()) break;
    }
    if (!budget.spend(lines.size())) {
        append_caption(out, item, bottom, pdf_text::kTextBudgetCaption);
        return;
    }
    out += "0 0 0 rg\nBT\n/F1 10 Tf\n";
    out += lines;
    out += "ET\n";
}

// The foot note's lines, split at line feeds (a carriage return before one dropped, nothing after a final one),
// drawn upwards from the last.
void append_foot_note(std::string& out, std::string_view note) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start <= note.size()) {
        const std::size_t feed = note.find('\n', start);
        if (feed == std::string_view::npos) {
            if (start < note.size() || lines.empty()) lines.push_back(note.substr(start));
            break;
        }
        std::string_view line = note.substr(start, feed - start);
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        start = feed + 1;
    }
    out += "0.35 0.35 0.35 rg\nBT\n/F1 8 Tf\n";
    double y = kFootNoteLastY;
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        append_shown_line(out, kFootNoteX, y, pdf_escape_text(*it));
        y += kFootNoteAdvance;
    }
    out += "ET\n";
}

}  // namespace

void append_pdf_real(std::string& out, double value) {
    if (!std::isfinite(value)) value = 0;
    // The longest finite double in fixed notation: sign, 309 digits, point and two decimals.
    char buffer[320];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    out.append(buffer, result.ptr);
}

void append_pdf_integer(std::string& out, std::uint64_t value) {
    char buffer[24];
    out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

std::string page_content(const LayoutPage& page, std::size_t image_count, TextBudget& budget) {
    std::string out = "0.6 0.6 0.6 RG\n0.5 w\n";
    for (const LayoutItem& item : page.items) {
        const double top = page.height - item.y;
        const double bottom = top - item.height;
        if (const auto* picture = std::get_if<layout::Picture>(&item.content);
            picture != nullptr && picture->image && *picture->image < image_count) {
            append_picture(out, item, bottom, *picture);
            continue;
        }
        append_outline(out, item, bottom);
        std::visit(
            [&](const auto& content) {
                using Content = std::decay_t<decltype(content)>;
                if constexpr (std::is_same_v<Content, layout::TextFrame>) {
                    append_text_frame(out, item, top, bottom, content, budget);
                } else if constexpr (std::is_same_v<Content, layout::TableRegion>) {
                    append_caption(out, item, bottom, pdf_text::kTableCaption);
                } else if constexpr (std::is_same_v<Content, layout::Undecoded>) {
                    append_caption(out, item, bottom, content.caption);
                }
            },
            item.content);
    }
    if (page.foot_note) append_foot_note(out, *page.foot_note);
    return out;
}

}  // namespace tw
