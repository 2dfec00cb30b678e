#pragma once
// The DOCX export: the recovered text as a minimal WordprocessingML package (content types, two relationship
// parts, core properties and the document part), stored uncompressed in a ZIP archive. All formatting is direct
// formatting on paragraphs and runs; there is no styles part. Writing cannot fail.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tw {

enum class DocxAlignment { Left, Centre, Right, Justify };

struct DocxRun {
    std::string text;  // UTF-8
    std::optional<std::string> font;
    std::optional<float> size_pt;
    std::optional<std::array<std::uint8_t, 3>> colour;  // red, green, blue
    bool bold = false;
    bool italic = false;
    bool underline = false;

    bool operator==(const DocxRun&) const = default;
};

// One block of the document body.
struct DocxBlock {
    struct Heading {
        std::string text;
        bool operator==(const Heading&) const = default;
    };
    struct Paragraph {
        std::string text;
        bool operator==(const Paragraph&) const = default;
    };
    struct PageBreak {
        bool operator==(const PageBreak&) const = default;
    };
    struct Styled {
        std::vector<DocxRun> runs;
        std::optional<DocxAlignment> alignment;
        bool operator==(const Styled&) const = default;
    };

    std::variant<Heading, Paragraph, PageBreak, Styled> value;

    bool operator==(const DocxBlock&) const = default;
};

// The whole .docx file: the title goes into the core properties, the blocks into the body, in order.
std::vector<std::uint8_t> write_docx(std::string_view title, std::span<const DocxBlock> blocks);

// Text made safe for XML character data and attribute values. Markup characters become entities; every
// character that XML 1.0 cannot carry at all (controls other than tab, line feed and carriage return, U+FFFE,
// U+FFFF) is left out, so no input text can make a part unreadable. Ill-formed UTF-8 becomes U+FFFD.
std::string xml_escape(std::string_view text);

// The paragraph of a Heading (bold) or Paragraph block; empty text gives an empty paragraph.
std::string docx_text_paragraph(std::string_view text, bool bold);

}  // namespace tw
