#include <charconv>

#include "common/utf.h"
#include "lib/rtf/rtf.h"

namespace tw {

namespace {

// RTF's \u takes a signed 16-bit number: code units above 32767 are written as their negative equivalent.
void append_unicode_escape(std::string& out, std::uint16_t unit) {
    // Eight bytes are enough: the longest int16_t text is "-32768", which is six characters.
    char buffer[8];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<std::int16_t>(unit));
    out += "\\u";
    out.append(buffer, result.ptr);
    out.push_back('?');
}

// In UTF-8, the C1 controls U+0080 to U+009F are the lead byte 0xC2 followed by 0x80 to 0x9F; the
// size check comes before text[i + 1] is read.
bool is_c1_control_lead(std::string_view text, std::size_t i) {
    return static_cast<unsigned char>(text[i]) == 0xC2 && i + 1 < text.size() &&
           static_cast<unsigned char>(text[i + 1]) >= 0x80 && static_cast<unsigned char>(text[i + 1]) <= 0x9F;
}

}  // namespace

std::string rtf_escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char32_t cp : utf8_to_utf32(text)) {
        // Backslash and braces are RTF syntax, so they are written as \\, \{ and \}.
        if (cp == '\\' || cp == '{' || cp == '}') {
            out.push_back('\\');
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x10000) {
            append_unicode_escape(out, static_cast<std::uint16_t>(cp));
        } else {
            const char32_t offset = cp - 0x10000;
            append_unicode_escape(out, static_cast<std::uint16_t>(0xD800 + (offset >> 10)));
            append_unicode_escape(out, static_cast<std::uint16_t>(0xDC00 + (offset & 0x3FF)));
        }
    }
    return out;
}

std::string strip_control_chars(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // CR and LF fall under byte < 0x20 and are dropped too; only tab survives among the C0
        // controls.
        if ((byte < 0x20 && byte != '\t') || byte == 0x7F) continue;
        if (is_c1_control_lead(text, i)) {
            // Skips the continuation byte as well, so both bytes of a C1 control are removed.
            ++i;
            continue;
        }
        out.push_back(text[i]);
    }
    return out;
}

std::vector<std::string> split_paragraphs(std::string_view text) {
    std::vector<std::string> pieces;
    std::string piece;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n' || c == '\v') {
            // CRLF counts as one break, not two.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            pieces.push_back(strip_control_chars(piece));
            piece.clear();
        } else {
            piece.push_back(c);
        }
    }
    pieces.push_back(strip_control_chars(piece));
    while (!pieces.empty() && pieces.back().empty()) pieces.pop_back();
    return pieces;
}

}  // namespace tw
