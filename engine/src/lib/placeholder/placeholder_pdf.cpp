#include "lib/placeholder/placeholder_pdf.h"

#include <array>
#include <charconv>
#include <optional>
#include <utility>

#include "common/utf.h"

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

// WinAnsiEncoding codes 0x80 to 0x9F; 0 marks the five codes that the encoding leaves unassigned.
constexpr std::array<char16_t, 32> kWinAnsiHigh = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,       // 0x88
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,  // 0x98
};

// The WinAnsiEncoding code that shows cp, or nothing for control characters and characters outside the
// encoding.
std::optional<std::uint8_t> win_ansi_code(char32_t cp) {
    if (cp >= 0x20 && cp <= 0x7E) return static_cast<std::uint8_t>(cp);
    if (cp >= 0xA0 && cp <= 0xFF) return static_cast<std::uint8_t>(cp);  // Latin-1 is mapped as is
    for (std::size_t i = 0; i < kWinAnsiHigh.size(); ++i) {
        if (kWinAnsiHigh[i] != 0 && kWinAnsiHigh[i] == cp) return static_cast<std::uint8_t>(0x80 + i);
    }
    return std::nullopt;
}

// The text in WinAnsi codes; characters the encoding cannot show, control characters among them, are left out.
std::string win_ansi_text(std::string_view text) {
    std::string codes;
    codes.reserve(text.size());
    for (char32_t cp : utf8_to_utf32(text)) {
        if (const std::optional<std::uint8_t> code = win_ansi_code(cp)) codes.push_back(static_cast<char>(*code));
    }
    return codes;
}

// Advance widths of Helvetica for the codes 0x20 to 0x7E, in thousandths of the font size (the font's
// metrics; 0x27 and 0x60 take the wider of their two glyph names).
constexpr std::array<std::uint16_t, 95> kHelveticaAsciiWidths = {
    278, 278, 355, 556, 556, 889, 667, 222, 333, 333, 389, 584, 278, 333, 278, 278,  // 0x20
    556, 556, 556, 556, 556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556,  // 0x30
    1015, 667, 667, 722, 722, 667, 611, 778, 722, 278, 500, 667, 556, 833, 722, 778, // 0x40
    667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 278, 278, 278, 469, 556,  // 0x50
    333, 556, 556, 500, 556, 556, 278, 556, 556, 222, 222, 500, 222, 833, 556, 556,  // 0x60
    556, 556, 333, 500, 278, 556, 500, 722, 500, 500, 500, 334, 260, 334, 584,       // 0x70
};
// No Helvetica glyph of the upper half of WinAnsi is wider than this, so a line measured with it never
// overruns even though the exact width is not looked up.
constexpr std::uint32_t kUpperHalfWidthBound = 1000;

std::uint32_t glyph_width(std::uint8_t code) {
    if (code >= 0x20 && code <= 0x7E) return kHelveticaAsciiWidths[code - 0x20];
    return kUpperHalfWidthBound;
}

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
        width += glyph_width(static_cast<std::uint8_t>(c));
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
        for (char r : line) width += glyph_width(static_cast<std::uint8_t>(r));
    }
    lines.push_back(std::move(line));
    return lines;
}

// WinAnsi codes as the inside of a PDF literal string: the string's delimiters and the backslash escaped,
// and every code above 0x7E as a three-digit octal escape so that the stream stays ASCII.
void append_literal(std::string& out, const std::string& codes) {
    for (char ch : codes) {
        const auto c = static_cast<std::uint8_t>(ch);
        if (c == '(' || c == ')' || c == '\\') {
            out.push_back('\\');
            out.push_back(static_cast<char>(c));
        } else if (c > 0x7E) {
            out.push_back('\\');
            out.push_back(static_cast<char>('0' + (c >> 6)));
            out.push_back(static_cast<char>('0' + ((c >> 3) & 7)));
            out.push_back(static_cast<char>('0' + (c & 7)));
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
}

// The content stream. A line that fits is drawn as "BT /F1 12 Tf 72 720 Td (text ) Tj ET"; a longer one
// goes on below in further lines 14 points apart.
std::string content_stream(std::string_view text) {
    const std::vector<std::string> lines = wrap_lines(win_ansi_text(text));
    std::string out = lines.size() > 1 ? "BT /F1 12 Tf 14 TL 72 720 Td (" : "BT /F1 12 Tf 72 720 Td (";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) out += ") Tj T* (";
        append_literal(out, lines[i]);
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
