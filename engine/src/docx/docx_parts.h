/*
 * Holds, as compile-time string views, the five entry names and the complete bytes of the content
 * types, package relationships and document relationships parts. It also holds the opening and
 * closing texts that docx.cpp wraps around the escaped title and the generated body, plus the
 * small element fragments it joins to form paragraphs, runs and their properties. A local macro
 * puts the same XML declaration at the head of every whole-part text and is undefined once they
 * are built. The tests pin the byte counts of the three constant parts, so any edit here must be
 * matched there.
 */
#pragma once
// The fixed texts of the package: the XML declaration, the three parts that never change, and the frames of
// the two parts that carry the title and the body. Kept in one place so their exact bytes are easy to check.

#include <string_view>

namespace tw::docx_parts {

// Entry names inside the archive; they must agree with the PartName overrides in kContentTypes and
// the Target attributes in kPackageRels, which use the same paths.
inline constexpr std::string_view kContentTypesName = "[Content_Types].xml";
inline constexpr std::string_view kPackageRelsName = "_rels/.rels";
inline constexpr std::string_view kCoreName = "docProps/core.xml";
inline constexpr std::string_view kDocumentRelsName = "word/_rels/document.xml.rels";
inline constexpr std::string_view kDocumentName = "word/document.xml";

// Concatenated by the preprocessor into each whole-part literal; it is undefined after
// kDocumentEnd so the name does not leak to includers.
#define TW_XML_DECLARATION "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"

// Defaults cover every .rels and .xml entry; overrides give the document part and the core
// properties their specific content types.
inline constexpr std::string_view kContentTypes =
    TW_XML_DECLARATION
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/word/document.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
    "<Override PartName=\"/docProps/core.xml\" "
    "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>"
    "</Types>";

// rId1 points to the main document, rId2 to the core properties.
inline constexpr std::string_view kPackageRels =
    TW_XML_DECLARATION
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"word/document.xml\"/>"
    "<Relationship Id=\"rId2\" "
    "Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties\" "
    "Target=\"docProps/core.xml\"/>"
    "</Relationships>";

// No relationships from the document part, since the package has no styles, images or other parts
// for it to reach.
inline constexpr std::string_view kDocumentRels =
    TW_XML_DECLARATION
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"></Relationships>";

// The escaped title goes between kCoreStart and kCoreEnd, inside dc:title.
inline constexpr std::string_view kCoreStart =
    TW_XML_DECLARATION
    "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
    "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>";
inline constexpr std::string_view kCoreEnd = "</dc:title><dc:creator>Tarnwick</dc:creator></cp:coreProperties>";

// The generated blocks go between kDocumentStart and kDocumentEnd, and the section properties
// always close the body.
inline constexpr std::string_view kDocumentStart =
    TW_XML_DECLARATION
    "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>";
// An A4 page in twentieths of a point.
inline constexpr std::string_view kDocumentEnd =
    "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr></w:body></w:document>";

#undef TW_XML_DECLARATION

// Pieces of the body.
inline constexpr std::string_view kEmptyParagraph = "<w:p/>";
// A whole paragraph holding one run with a page break, so a page break never shares a paragraph
// with text.
inline constexpr std::string_view kPageBreak = "<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>";
inline constexpr std::string_view kParagraphStart = "<w:p>";
inline constexpr std::string_view kParagraphEnd = "</w:p>";
inline constexpr std::string_view kRunStart = "<w:r>";
inline constexpr std::string_view kRunEnd = "</w:r>";
inline constexpr std::string_view kBoldRunProperties = "<w:rPr><w:b/></w:rPr>";
// xml:space="preserve" keeps leading and trailing spaces and tabs in run text.
inline constexpr std::string_view kTextStart = "<w:t xml:space=\"preserve\">";
inline constexpr std::string_view kTextEnd = "</w:t>";
// The justification value from justification() goes between kJustificationStart and
// kJustificationEnd.
inline constexpr std::string_view kJustificationStart = "<w:pPr><w:jc w:val=\"";
inline constexpr std::string_view kJustificationEnd = "\"/></w:pPr>";
inline constexpr std::string_view kPropertiesStart = "<w:rPr>";
inline constexpr std::string_view kPropertiesEnd = "</w:rPr>";
// The font name goes after kFontsAscii and again after kFontsHAnsi, and kEmptyEnd closes the
// element.
inline constexpr std::string_view kFontsAscii = "<w:rFonts w:ascii=\"";
inline constexpr std::string_view kFontsHAnsi = "\" w:hAnsi=\"";
// Shared closer for every element whose value sits in the last attribute: rFonts, color and sz.
inline constexpr std::string_view kEmptyEnd = "\"/>";
inline constexpr std::string_view kBold = "<w:b/>";
inline constexpr std::string_view kItalic = "<w:i/>";
inline constexpr std::string_view kUnderline = "<w:u w:val=\"single\"/>";
inline constexpr std::string_view kColourStart = "<w:color w:val=\"";
// The value is in half-points, so 12 points is written as 24.
inline constexpr std::string_view kSizeStart = "<w:sz w:val=\"";

}  // namespace tw::docx_parts
