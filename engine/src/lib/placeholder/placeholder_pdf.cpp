#include "lib/placeholder/placeholder_pdf.h"

#include <array>
#include <charconv>
#include <utility>

#include "pdf/win_ansi.h"

namespace tw {

namespace {

// The fixed parts of the file. Objects 1 to 5 are written one per line; the line feed that ends each
// line is part of the object's bytes, so the next object starts right after it.
constexpr std::string_view kHeader = "%PDF-1.4\n% Tarnwick placeholder bundle\n";
constexpr std::array<std::string_view, 3> kLeadingObjects = {
    "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n",
    "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n",
    "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
    "/Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R >> endobj\n",
};
constexpr std::string_view kStreamHead = "4 0 obj << /Length ";
constexpr std::string_view kStreamOpen = " >> stream\n";
constexpr std::string_view kStreamClose = "\nendstream endobj\n";
// One of the standard 14 fonts, so every viewer has it without embedding; WinAnsiEncoding gives the
// Latin-1 range plus the typographic dashes and quotes that the summary lines use.
constexpr std::string_view kFontObject =
    "5 0 obj << /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >> endobj\n";
constexpr int kObjectCount = 5;

// The page leaves a 72-point margin on each side: 468 points at 12 points per em.
constexpr std::uint32_t kLineWidth = 468 * 1000 / 12;

// Splits the codes into lines that fit between the margins, breaking after the last blank that fits or,
// in a word longer than a line, inside the word. The blank at a break is dropped.
std::vector<std::string> wrap_lines(const std::string& codes) {
    std::vector<std::string> lines;
    std::string line;
    std::uint32_t width = 0;
    for (char c : codes) {
        if (c == ' ' && line.empty() && !lines.empty()) continue;
        line.push_back(c);
        width += helvetica_width(static_cast<std::uint8_t>(c));
        if (width <= kLineWidth) continue;
        const std::size_t blank = line.rfind(' ');
        std::string rest;
        if (blank != std::string::npos && blank > 0) {
            rest = line.substr(blank + 1);
            line.resize(blank);
        } else {
            rest.assign(1, line.back());
            line.pop_back();
        }
        lines.push_back(std::move(line));
        line = std::move(rest);
        width = 0;
        for (char r : line) width += helvetica_width(static_cast<std::uint8_t>(r));
    }
    lines.push_back(std::move(line));
    return lines;
}

// The content stream. A line that fits is drawn as "BT /F1 12 Tf 72 720 Td (text ) Tj ET"; a longer one
// goes on below in further lines 14 points apart.
std::string content_stream(std::string_view text) {
    const std::vector<std::string> lines = wrap_lines(win_ansi_codes(text, Unshown::Drop));
    std::string out = lines.size() > 1 ? "BT /F1 12 Tf 14 TL 72 720 Td (" : "BT /F1 12 Tf 72 720 Td (";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) out += ") Tj T* (";
        append_pdf_literal(out, lines[i]);
    }
    out += " ) Tj ET";
    return out;
}

void append_number(std::string& out, std::uint64_t value, int min_digits = 1) {
    std::array<char, 24> digits{};
    const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value);
    const auto length = static_cast<int>(result.ptr - digits.data());
    for (int i = length; i < min_digits; ++i) out.push_back('0');
    out.append(digits.data(), result.ptr);
}

}  // namespace

std::vector<std::uint8_t> build_placeholder_pdf(std::string_view text) {
    const std::string content = content_stream(text);

    std::string pdf;
    pdf.reserve(content.size() + 1024);
    pdf += kHeader;
    std::array<std::size_t, kObjectCount> offsets{};
    for (std::size_t i = 0; i < kLeadingObjects.size(); ++i) {
        offsets[i] = pdf.size();
        pdf += kLeadingObjects[i];
    }
    offsets[3] = pdf.size();
    pdf += kStreamHead;
    append_number(pdf, content.size());
    pdf += kStreamOpen;
    pdf += content;
    pdf += kStreamClose;
    offsets[4] = pdf.size();
    pdf += kFontObject;

    // Cross-reference entries are exactly 20 bytes: ten-digit offset, blank, five-digit generation, blank,
    // type, and a two-byte end of line (blank and line feed).
    const std::size_t xref_offset = pdf.size();
    pdf += "xref\n0 ";
    append_number(pdf, kObjectCount + 1);
    pdf += "\n0000000000 65535 f \n";
    for (std::size_t offset : offsets) {
        append_number(pdf, offset, 10);
        pdf += " 00000 n \n";
    }
    pdf += "trailer << /Size ";
    append_number(pdf, kObjectCount + 1);
    pdf += " /Root 1 0 R >>\nstartxref\n";
    append_number(pdf, xref_offset);
    pdf += "\n%%EOF\n";
    return {pdf.begin(), pdf.end()};
}

}  // namespace tw
