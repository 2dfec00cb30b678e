#include "pdf/win_ansi.h"

#include <array>

#include "common/utf.h"

namespace tw {

namespace {

// WinAnsiEncoding codes 0x80 to 0x9F; 0 marks the five codes that the encoding leaves unassigned.
constexpr std::array<char16_t, 32> kWinAnsiHigh = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,       // 0x88
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,  // 0x98
};

// Helvetica's advance widths for the codes 0x20 to 0xFF in thousandths of the font size, taken from the font's
// standard metrics by the glyph name WinAnsiEncoding gives each code (0x27 is quotesingle, 0x60 grave); 0 for
// DEL and the unassigned codes.
constexpr std::array<std::uint16_t, 224> kHelveticaWidths = {
    278,  278, 355, 556, 556, 889,  667, 191, 333, 333,  389, 584, 278,  333, 278, 278,  // 0x20
    556,  556, 556, 556, 556, 556,  556, 556, 556, 556,  278, 278, 584,  584, 584, 556,  // 0x30
    1015, 667, 667, 722, 722, 667,  611, 778, 722, 278,  500, 667, 556,  833, 722, 778,  // 0x40
    667,  778, 722, 667, 611, 722,  667, 944, 667, 667,  611, 278, 278,  278, 469, 556,  // 0x50
    333,  556, 556, 500, 556, 556,  278, 556, 556, 222,  222, 500, 222,  833, 556, 556,  // 0x60
    556,  556, 333, 500, 278, 556,  500, 722, 500, 500,  500, 334, 260,  334, 584, 0,    // 0x70
    556,  0,   222, 556, 333, 1000, 556, 556, 333, 1000, 667, 333, 1000, 0,   611, 0,    // 0x80
    0,    222, 222, 333, 333, 350,  556, 1000, 333, 1000, 500, 333, 944, 0,   500, 667,  // 0x90
    278,  333, 556, 556, 556, 556,  260, 556, 333, 737,  370, 556, 584,  333, 737, 333,  // 0xA0
    400,  584, 333, 333, 333, 556,  537, 278, 333, 333,  365, 556, 834,  834, 834, 611,  // 0xB0
    667,  667, 667, 667, 667, 667,  1000, 722, 667, 667, 667, 667, 278,  278, 278, 278,  // 0xC0
    722,  722, 778, 778, 778, 778,  778, 584, 778, 722,  722, 722, 722,  667, 667, 611,  // 0xD0
    556,  556, 556, 556, 556, 556,  889, 500, 556, 556,  556, 556, 278,  278, 278, 278,  // 0xE0
    556,  556, 556, 556, 556, 556,  556, 584, 611, 556,  556, 556, 556,  500, 556, 500,  // 0xF0
};

}  // namespace

std::optional<std::uint8_t> win_ansi_code(char32_t cp) {
    if (cp >= 0x20 && cp <= 0x7E) return static_cast<std::uint8_t>(cp);
    if (cp >= 0xA0 && cp <= 0xFF) return static_cast<std::uint8_t>(cp);  // Latin-1 is mapped as is
    if (cp == 0) return std::nullopt;
    for (std::size_t i = 0; i < kWinAnsiHigh.size(); ++i) {
        if (kWinAnsiHigh[i] == cp) return static_cast<std::uint8_t>(0x80 + i);
    }
    return std::nullopt;
}

std::string win_ansi_codes(std::string_view text, Unshown unshown) {
    std::string codes;
    codes.reserve(text.size());
    for (char32_t cp : utf8_to_utf32(text)) {
        if (const std::optional<std::uint8_t> code = win_ansi_code(cp)) {
            codes.push_back(static_cast<char>(*code));
        } else if (unshown == Unshown::Space) {
            codes.push_back(' ');
        }
    }
    return codes;
}

std::uint16_t helvetica_width(std::uint8_t code) {
    return code < 0x20 ? 0 : kHelveticaWidths[code - 0x20];
}

void append_pdf_literal(std::string& out, std::string_view codes) {
    for (char ch : codes) {
        const auto c = static_cast<std::uint8_t>(ch);
        if (c == '(' || c == ')' || c == '\\') {
            out.push_back('\\');
            out.push_back(ch);
        } else if (c > 0x7E) {
            out.push_back('\\');
            out.push_back(static_cast<char>('0' + (c >> 6)));
            out.push_back(static_cast<char>('0' + ((c >> 3) & 7)));
            out.push_back(static_cast<char>('0' + (c & 7)));
        } else {
            out.push_back(ch);
        }
    }
}

}  // namespace tw
