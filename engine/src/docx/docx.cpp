/*
 * Builds the two variable parts of the package, the core properties holding the title and the
 * document part holding the body, from the fixed pieces in docx_parts, and packs them with the
 * three constant parts into a ZIP archive. Every piece of caller text, whether title, run text or
 * font name, goes through append_escaped, which re-encodes it via UTF-32 and drops what XML 1.0
 * cannot carry. Each body block is dispatched by std::visit to BlockWriter: Heading and Paragraph
 * go through docx_text_paragraph, Styled through append_styled. write_docx builds both variable
 * parts completely before adding the five entries in a fixed order.
 */
#include "docx/docx.h"

#include <charconv>
#include <utility>

#include "common/half_points.h"
#include "common/utf.h"
#include "docx/docx_parts.h"
#include "docx/zip.h"

namespace tw {

namespace {

namespace parts = docx_parts;

// XML 1.0's Char production: what a document may hold at all, even as a character reference.
bool is_xml_char(char32_t cp) {
    // Left out are the C0 controls other than tab, line feed and carriage return, the surrogates
    // D800 to DFFF, U+FFFE, U+FFFF and anything above U+10FFFF; DEL and C1 controls such as U+0085
    // pass.
    return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) || (cp >= 0xE000 && cp <= 0xFFFD) ||
           (cp >= 0x10000 && cp <= 0x10FFFF);
}

// Both quote characters are escaped, so the result fits character data and attribute values in
// either quoting; a dropped code point leaves nothing behind, so "a\x01b" becomes "ab".
void append_escaped(std::string& out, std::string_view text) {
    for (const char32_t cp : utf8_to_utf32(text)) {
        switch (cp) {
            case '"': out += "&quot;"; break;
            case '&': out += "&amp;"; break;
            case '\'': out += "&apos;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default:
                if (is_xml_char(cp)) append_utf8(out, cp);
                break;
        }
    }
}

// WordprocessingML spells centring "center" and full justification "both".
std::string_view justification(DocxAlignment alignment) {
    switch (alignment) {
        case DocxAlignment::Left: return "left";
        case DocxAlignment::Centre: return "center";
        case DocxAlignment::Right: return "right";
        case DocxAlignment::Justify: return "both";
    }
    // Reached only for a value outside the four enumerators.
    return "left";
}

// Twenty-four characters hold any int64 with its sign (at most 20), so to_chars cannot run out of
// room and result.ptr marks the end of the digits.
void append_decimal(std::string& out, std::int64_t value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

// Always two upper-case digits, so 10 gives "0A" and an RGB triple becomes six characters.
void append_hex_byte(std::string& out, std::uint8_t value) {
    constexpr std::string_view kDigits = "0123456789ABCDEF";
    out.push_back(kDigits[value >> 4]);
    out.push_back(kDigits[value & 0xF]);
}

// Returns only the inner content of w:rPr, in the fixed order font, bold, italic, underline,
// colour, size; an empty string means no property applies, and the caller then writes no w:rPr at
// all.
std::string run_properties(const DocxRun& run) {
    std::string props;
    if (run.font) {
        props += parts::kFontsAscii;
        // The same escaped name is written twice, once as the ascii font and once as the hAnsi
        // font.
        append_escaped(props, *run.font);
        props += parts::kFontsHAnsi;
        append_escaped(props, *run.font);
        props += parts::kEmptyEnd;
    }
    if (run.bold) props += parts::kBold;
    if (run.italic) props += parts::kItalic;
    if (run.underline) props += parts::kUnderline;
    if (run.colour) {
        props += parts::kColourStart;
        for (const std::uint8_t component : *run.colour) append_hex_byte(props, component);
        props += parts::kEmptyEnd;
    }
    // A size goes out in half-points, and only when half_points gives at least 1, so sizes that
    // round to zero, negative sizes and NaN write no w:sz, as the tests expect.
    if (run.size_pt) {
        const std::int64_t size = half_points(*run.size_pt);
        if (size >= 1) {
            props += parts::kSizeStart;
            append_decimal(props, size);
            props += parts::kEmptyEnd;
        }
    }
    return props;
}

void append_text_element(std::string& out, std::string_view text) {
    out += parts::kTextStart;
    append_escaped(out, text);
    out += parts::kTextEnd;
}

void append_styled(std::string& out, const DocxBlock::Styled& styled) {
    out += parts::kParagraphStart;
    // The paragraph properties must come before the first run, so alignment is written first.
    if (styled.alignment) {
        out += parts::kJustificationStart;
        out += justification(*styled.alignment);
        out += parts::kJustificationEnd;
    }
    for (const DocxRun& run : styled.runs) {
        out += parts::kRunStart;
        const std::string props = run_properties(run);
        if (!props.empty()) {
            out += parts::kPropertiesStart;
            out += props;
            out += parts::kPropertiesEnd;
        }
        // Every run keeps its w:t even when the text is empty, unlike docx_text_paragraph, which
        // collapses empty text to an empty paragraph.
        append_text_element(out, run.text);
        out += parts::kRunEnd;
    }
    out += parts::kParagraphEnd;
}

// One overload per variant alternative, so std::visit stops compiling if a block kind is added
// without one; out is borrowed from document_part.
struct BlockWriter {
    std::string& out;
    void operator()(const DocxBlock::Heading& block) const { out += docx_text_paragraph(block.text, true); }
    void operator()(const DocxBlock::Paragraph& block) const { out += docx_text_paragraph(block.text, false); }
    void operator()(const DocxBlock::PageBreak&) const { out += parts::kPageBreak; }
    void operator()(const DocxBlock::Styled& block) const { append_styled(out, block); }
};

std::string document_part(std::span<const DocxBlock> blocks) {
    std::string out(parts::kDocumentStart);
    for (const DocxBlock& block : blocks) std::visit(BlockWriter{out}, block.value);
    out += parts::kDocumentEnd;
    return out;
}

std::string core_part(std::string_view title) {
    std::string out(parts::kCoreStart);
    append_escaped(out, title);
    out += parts::kCoreEnd;
    return out;
}

// The view borrows the string's storage, so the string must stay alive while the view is used;
// core and document live until write_docx returns.
std::span<const std::uint8_t> as_bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

std::string xml_escape(std::string_view text) {
    std::string out;
    // Only a starting capacity: escaping can lengthen the text (one "&" becomes five bytes) or
    // shorten it by dropping characters.
    out.reserve(text.size());
    append_escaped(out, text);
    return out;
}

std::string docx_text_paragraph(std::string_view text, bool bold) {
    // Emptiness is tested on the raw text, before escaping, so text made only of dropped
    // characters such as "\f" still gets a run holding an empty w:t.
    if (text.empty()) return std::string(parts::kEmptyParagraph);
    std::string out(parts::kParagraphStart);
    out += parts::kRunStart;
    if (bold) out += parts::kBoldRunProperties;
    append_text_element(out, text);
    out += parts::kRunEnd;
    out += parts::kParagraphEnd;
    return out;
}

std::vector<std::uint8_t> write_docx(std::string_view title, std::span<const DocxBlock> blocks) {
    const std::string core = core_part(title);
    const std::string document = document_part(blocks);
    // The reservation is only a capacity hint; the extra 1024 bytes leave room for the per-entry
    // headers and the closing records, and a larger archive simply grows the vector.
    ZipArchive archive;
    archive.bytes.reserve(parts::kContentTypes.size() + parts::kPackageRels.size() + core.size() +
                          parts::kDocumentRels.size() + document.size() + 1024);
    // Entries enter the archive in this order; the tests check the names and offsets in exactly
    // this sequence.
    add_zip_entry(archive, parts::kContentTypesName, as_bytes(parts::kContentTypes));
    add_zip_entry(archive, parts::kPackageRelsName, as_bytes(parts::kPackageRels));
    add_zip_entry(archive, parts::kCoreName, as_bytes(core));
    add_zip_entry(archive, parts::kDocumentRelsName, as_bytes(parts::kDocumentRels));
    add_zip_entry(archive, parts::kDocumentName, as_bytes(document));
    return finish_zip(std::move(archive));
}

}  // namespace tw
