#pragma once
// Text for the standard Helvetica font in WinAnsiEncoding: which byte shows a character, how wide each byte's
// glyph is, and how bytes go inside a PDF literal string. Every PDF the engine writes draws its text this way.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tw {

// The WinAnsiEncoding byte that shows cp, or nothing for control characters and characters outside the encoding.
std::optional<std::uint8_t> win_ansi_code(char32_t cp);

// What becomes of a character that WinAnsiEncoding cannot show (control characters included).
enum class Unshown { Drop, Space };

// UTF-8 text as WinAnsiEncoding bytes; ill-formed UTF-8 counts as a character the encoding cannot show.
std::string win_ansi_codes(std::string_view text, Unshown unshown);

// Advance width of the byte's Helvetica glyph in thousandths of the font size; 0 for the bytes that the encoding
// leaves unassigned (win_ansi_code never yields them).
std::uint16_t helvetica_width(std::uint8_t code);

// Appends WinAnsi bytes as the inside of a PDF literal string: the string's delimiters and the backslash escaped,
// and every byte above 0x7E as a three-digit octal escape, so the file stays ASCII.
void append_pdf_literal(std::string& out, std::string_view codes);

}  // namespace tw
