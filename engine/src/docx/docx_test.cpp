// The DOCX package: escaping, the body markup of each block kind, the exact ZIP layout (checked field by field
// and against zlib's CRC-32), and independent readers (unzip, xmllint, python-docx) on real output.
#include "docx/docx.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "docx/test_tools.h"
#include "docx/zip.h"

namespace tw {
namespace {

using Bytes8 = std::vector<std::uint8_t>;

// Little-endian, as every ZIP field is; at() throws on reads past the end instead of reading out
// of bounds.
std::uint32_t u16_at(const Bytes8& b, std::size_t at) { return b.at(at) | (b.at(at + 1) << 8); }
std::uint32_t u32_at(const Bytes8& b, std::size_t at) {
    return u16_at(b, at) | (static_cast<std::uint32_t>(u16_at(b, at + 2)) << 16);
}

// The parts of one central directory record the tests check; data is read from the local header's
// position.
struct ReadEntry {
    std::string name;
    std::string data;
    std::uint32_t crc = 0;
    std::size_t local_offset = 0;
};

// Reads a stored archive the way an unzipper does: end record, central directory, then each local header,
// checking that the two headers of every entry agree.
std::vector<ReadEntry> read_stored_zip(const Bytes8& zip) {
    std::vector<ReadEntry> entries;
    // The end record is taken as the last 22 bytes, which holds only when the archive carries no
    // comment.
    const std::size_t end = zip.size() - 22;
    EXPECT_EQ(u32_at(zip, end), 0x06054B50u);
    // Offset 10 of the end record is the total entry count, 12 the central directory's size, 16
    // its offset.
    const std::uint32_t count = u16_at(zip, end + 10);
    const std::uint32_t central_size = u32_at(zip, end + 12);
    std::size_t at = u32_at(zip, end + 16);
    // The central directory must end exactly where the end record begins.
    EXPECT_EQ(at + central_size, end);
    for (std::uint32_t i = 0; i < count; ++i) {
        EXPECT_EQ(u32_at(zip, at), 0x02014B50u);
        ReadEntry entry;
        // In a central record the CRC sits at 16, the compressed size at 20, the name length at
        // 28, the local header offset at 42 and the name at 46.
        entry.crc = u32_at(zip, at + 16);
        // For stored entries the compressed size is also the data length, which is why it serves
        // to cut the data out below.
        const std::uint32_t size = u32_at(zip, at + 20);
        const std::uint32_t name_length = u16_at(zip, at + 28);
        entry.local_offset = u32_at(zip, at + 42);
        entry.name.assign(zip.begin() + static_cast<std::ptrdiff_t>(at + 46),
                          zip.begin() + static_cast<std::ptrdiff_t>(at + 46 + name_length));
        const std::size_t local = entry.local_offset;
        // Local header: CRC at 14, compressed size at 18, name length at 26; both headers of an
        // entry must agree.
        EXPECT_EQ(u32_at(zip, local), 0x04034B50u);
        EXPECT_EQ(u32_at(zip, local + 14), entry.crc);
        EXPECT_EQ(u32_at(zip, local + 18), size);
        EXPECT_EQ(u16_at(zip, local + 26), name_length);
        // Data is taken to follow the name directly, so it assumes an extra field of length zero,
        // which the layout test checks at offset 28.
        const std::size_t data = local + 30 + name_length;
        entry.data.assign(zip.begin() + static_cast<std::ptrdiff_t>(data),
                          zip.begin() + static_cast<std::ptrdiff_t>(data + size));
        entries.push_back(std::move(entry));
        // The step skips extra and comment fields only when they are empty; the layout test checks
        // that they are.
        at += 46 + name_length;
    }
    return entries;
}

// Keyed by entry name, so a duplicated name would keep only its last entry's data.
std::map<std::string, std::string> parts_of(const Bytes8& zip) {
    std::map<std::string, std::string> parts;
    for (ReadEntry& entry : read_stored_zip(zip)) parts[entry.name] = std::move(entry.data);
    return parts;
}

constexpr std::string_view kBodyStart = "<w:body>";
constexpr std::string_view kSectPr = "<w:sectPr>";

// The body blocks of the document part, without the section properties.
std::string body_of(std::span<const DocxBlock> blocks) {
    // The title is arbitrary here; only the body of the document part is looked at.
    const std::string document = parts_of(write_docx("t", blocks))["word/document.xml"];
    const std::size_t start = document.find(kBodyStart) + kBodyStart.size();
    // The section properties always close the body, so the body blocks are everything between
    // w:body and w:sectPr.
    return document.substr(start, document.find(kSectPr) - start);
}

// Wraps one block in a one-element span so each case checks a single block.
std::string body_of(const DocxBlock& block) { return body_of(std::span<const DocxBlock>(&block, 1)); }

// ---- escaping ----

struct EscapeCase {
    std::string_view name;
    std::string_view text;
    std::string_view escaped;
};

class XmlEscape : public testing::TestWithParam<EscapeCase> {};

TEST_P(XmlEscape, Escapes) { EXPECT_EQ(xml_escape(GetParam().text), GetParam().escaped); }

// Each case's name becomes the test name through the lambda at the end.
INSTANTIATE_TEST_SUITE_P(
    Cases, XmlEscape,
    testing::Values(EscapeCase{"Markup", "\"a\" & 'b' <c>", "&quot;a&quot; &amp; &apos;b&apos; &lt;c&gt;"},
                    EscapeCase{"TabLineFeedReturnKept", "a\tb\nc\rd", "a\tb\nc\rd"},
                    EscapeCase{"OtherControlsDropped", std::string_view("a\0b\x01\x0B\x0C\x1F" "c", 8), "abc"},
                    EscapeCase{"DeleteAndC1Kept", "a\x7F\u0085b", "a\x7F\u0085b"},
                    EscapeCase{"NonCharactersFFFEAndFFFFDropped", "a\uFFFEb\uFFFFc", "abc"},
                    EscapeCase{"ReplacementAndAstralKept", "\uFFFD\U0001F600\U0010FFFF", "\uFFFD\U0001F600\U0010FFFF"},
                    EscapeCase{"PrivateUseKept", "\uE000\uF8FF", "\uE000\uF8FF"},
                    EscapeCase{"IllFormedUtf8BecomesReplacement", "a\xFF" "b", "a\uFFFD" "b"},
                    EscapeCase{"EncodedSurrogateBecomesReplacement", "\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"}),
    [](const testing::TestParamInfo<EscapeCase>& info) { return std::string(info.param.name); });

// ---- body blocks ----

struct BlockCase {
    std::string_view name;
    DocxBlock block;
    std::string_view markup;
};

class BodyBlock : public testing::TestWithParam<BlockCase> {};

TEST_P(BodyBlock, Markup) { EXPECT_EQ(body_of(GetParam().block), GetParam().markup); }

// Builds a Styled block; with no alignment given, no w:pPr is written.
DocxBlock styled(std::vector<DocxRun> runs, std::optional<DocxAlignment> alignment = std::nullopt) {
    return DocxBlock{DocxBlock::Styled{std::move(runs), alignment}};
}

DocxRun plain_run(std::string text) {
    DocxRun run;
    run.text = std::move(text);
    return run;
}

// A run of text "x" whose only property is its size, so each size case isolates half-point
// rounding.
DocxRun sized_run(float size) {
    DocxRun run = plain_run("x");
    run.size_pt = size;
    return run;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BodyBlock,
    testing::Values(
        BlockCase{"Heading", {DocxBlock::Heading{"A & B"}},
                  "<w:p><w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">A &amp; B</w:t></w:r></w:p>"},
        BlockCase{"EmptyHeadingHasNoRunNoBold", {DocxBlock::Heading{""}}, "<w:p/>"},
        BlockCase{"Paragraph", {DocxBlock::Paragraph{"Hi\tthere"}},
                  "<w:p><w:r><w:t xml:space=\"preserve\">Hi\tthere</w:t></w:r></w:p>"},
        BlockCase{"FormFeedParagraphKeepsItsRun", {DocxBlock::Paragraph{"\f"}},
                  "<w:p><w:r><w:t xml:space=\"preserve\"></w:t></w:r></w:p>"},
        BlockCase{"PageBreak", {DocxBlock::PageBreak{}}, "<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>"},
        BlockCase{"StyledWithoutRuns", styled({}), "<w:p></w:p>"},
        BlockCase{"StyledWithoutRunsCentred", styled({}, DocxAlignment::Centre),
                  "<w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr></w:p>"},
        BlockCase{"PlainRunHasNoProperties", styled({plain_run("a\f\vb"), plain_run("")}, DocxAlignment::Justify),
                  "<w:p><w:pPr><w:jc w:val=\"both\"/></w:pPr><w:r><w:t xml:space=\"preserve\">ab</w:t></w:r>"
                  "<w:r><w:t xml:space=\"preserve\"></w:t></w:r></w:p>"},
        BlockCase{"AllPropertiesInOrder",
                  styled({DocxRun{"t", "A&B", 12.0f, std::array<std::uint8_t, 3>{10, 0, 255}, true, true, true}},
                         DocxAlignment::Right),
                  "<w:p><w:pPr><w:jc w:val=\"right\"/></w:pPr><w:r><w:rPr>"
                  "<w:rFonts w:ascii=\"A&amp;B\" w:hAnsi=\"A&amp;B\"/><w:b/><w:i/><w:u w:val=\"single\"/>"
                  "<w:color w:val=\"0A00FF\"/><w:sz w:val=\"24\"/></w:rPr>"
                  "<w:t xml:space=\"preserve\">t</w:t></w:r></w:p>"},
        BlockCase{"LeftAlignment", styled({}, DocxAlignment::Left),
                  "<w:p><w:pPr><w:jc w:val=\"left\"/></w:pPr></w:p>"},
        BlockCase{"SizeHalfRoundsAwayFromZero", styled({sized_run(10.25f)}),
                  "<w:p><w:r><w:rPr><w:sz w:val=\"21\"/></w:rPr><w:t xml:space=\"preserve\">x</w:t></w:r></w:p>"},
        BlockCase{"SizeRoundingToZeroWritesNothing", styled({sized_run(0.2f)}),
                  "<w:p><w:r><w:t xml:space=\"preserve\">x</w:t></w:r></w:p>"},
        BlockCase{"NegativeSizeWritesNothing", styled({sized_run(-3.0f)}),
                  "<w:p><w:r><w:t xml:space=\"preserve\">x</w:t></w:r></w:p>"},
        BlockCase{"NanSizeWritesNothing", styled({sized_run(std::numeric_limits<float>::quiet_NaN())}),
                  "<w:p><w:r><w:t xml:space=\"preserve\">x</w:t></w:r></w:p>"},
        BlockCase{"HugeSizeSaturates", styled({sized_run(std::numeric_limits<float>::infinity())}),
                  "<w:p><w:r><w:rPr><w:sz w:val=\"9223372036854775807\"/></w:rPr>"
                  "<w:t xml:space=\"preserve\">x</w:t></w:r></w:p>"}),
    [](const testing::TestParamInfo<BlockCase>& info) { return std::string(info.param.name); });

// All five parts exist even with no blocks, and the body then holds only the section properties.
TEST(DocxDocument, EmptyBlockListHoldsOnlyTheSectionProperties) {
    const auto parts = parts_of(write_docx("t", {}));
    ASSERT_EQ(parts.size(), 5u);
    EXPECT_EQ(parts.at("word/document.xml"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
              "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>"
              "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr></w:body></w:document>");
}

TEST(DocxDocument, TitleIsEscapedIntoCoreProperties) {
    // The \x01 at the end of the title is dropped, and both quotes and the ampersand become
    // entities.
    const auto parts = parts_of(write_docx("Tom & \"Jerry\"\x01", {}));
    EXPECT_EQ(parts.at("docProps/core.xml"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
              "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\""
              " xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>Tom &amp; &quot;Jerry&quot;</dc:title>"
              "<dc:creator>Tarnwick</dc:creator></cp:coreProperties>");
}

// Pins the exact sizes of the constant parts, so any edit to docx_parts.h shows up here.
TEST(DocxDocument, FixedPartsHaveTheirKnownSizes) {
    const auto parts = parts_of(write_docx("t", {}));
    EXPECT_EQ(parts.at("[Content_Types].xml").size(), 544u);
    EXPECT_EQ(parts.at("_rels/.rels").size(), 443u);
    EXPECT_EQ(parts.at("word/_rels/document.xml.rels").size(), 156u);
}

// ---- the stored ZIP ----

TEST(StoredZip, Crc32MatchesZlib) {
    // Empty, single-byte and all-ones inputs, plus a 70000-byte ramp longer than a 16-bit length
    // can count.
    std::vector<std::vector<std::uint8_t>> samples = {{}, {'a'}, {0x00}, {0xFF, 0xFF, 0xFF, 0xFF}};
    std::vector<std::uint8_t> ramp(70000);
    for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8));
    samples.push_back(ramp);
    for (const auto& sample : samples) {
        // crc32(0L, Z_NULL, 0) yields zlib's starting value, which the outer call continues from.
        const auto expected = static_cast<std::uint32_t>(
            ::crc32(::crc32(0L, Z_NULL, 0), sample.data(), static_cast<uInt>(sample.size())));
        EXPECT_EQ(zip_crc32(sample), expected) << sample.size();
    }
    // The CRC of no bytes is 0.
    EXPECT_EQ(zip_crc32({}), 0u);
}

TEST(StoredZip, EntriesInOrderWithFixedHeaderFields) {
    const std::vector<DocxBlock> blocks = {{DocxBlock::Heading{"H"}}, {DocxBlock::PageBreak{}}};
    const Bytes8 zip = write_docx("title", blocks);
    ASSERT_GE(zip.size(), 4u);
    // The archive starts with a local header signature, "PK" then 3 and 4.
    EXPECT_EQ(zip[0], 'P');
    EXPECT_EQ(zip[1], 'K');
    EXPECT_EQ(zip[2], 3);
    EXPECT_EQ(zip[3], 4);

    const std::vector<ReadEntry> entries = read_stored_zip(zip);
    const std::vector<std::string> names = {"[Content_Types].xml", "_rels/.rels", "docProps/core.xml",
                                            "word/_rels/document.xml.rels", "word/document.xml"};
    ASSERT_EQ(entries.size(), names.size());
    // Local entries are contiguous from offset 0, each taking 30 header bytes plus its name and
    // data.
    std::size_t expected_offset = 0;
    std::size_t central_size = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const ReadEntry& entry = entries[i];
        EXPECT_EQ(entry.name, names[i]);
        EXPECT_EQ(entry.local_offset, expected_offset) << entry.name;
        const std::size_t at = entry.local_offset;
        EXPECT_EQ(u16_at(zip, at + 4), 20u);       // version needed
        EXPECT_EQ(u16_at(zip, at + 6), 0u);        // flags
        EXPECT_EQ(u16_at(zip, at + 8), 0u);        // stored
        EXPECT_EQ(u16_at(zip, at + 10), 0u);       // time
        // DOS date 0x0021: day 1 in bits 0 to 4, month 1 in bits 5 to 8, year offset 0 from 1980.
        EXPECT_EQ(u16_at(zip, at + 12), 0x0021u);  // 1980-01-01
        EXPECT_EQ(u16_at(zip, at + 28), 0u);       // extra length
        const auto expected_crc = static_cast<std::uint32_t>(
            ::crc32(0L, reinterpret_cast<const Bytef*>(entry.data.data()), static_cast<uInt>(entry.data.size())));
        EXPECT_EQ(entry.crc, expected_crc) << entry.name;
        expected_offset += 30 + entry.name.size() + entry.data.size();
        central_size += 46 + entry.name.size();
    }
    // The central directory follows the last entry; each record is 46 bytes and its name.
    const std::size_t end = zip.size() - 22;
    // The central directory starts right after the last entry's data.
    EXPECT_EQ(u32_at(zip, end + 16), expected_offset);
    EXPECT_EQ(u32_at(zip, end + 12), central_size);
    // Entries on this disk and total entries are both 5; offset 20 is the archive comment's
    // length.
    EXPECT_EQ(u16_at(zip, end + 8), 5u);
    EXPECT_EQ(u16_at(zip, end + 10), 5u);
    EXPECT_EQ(u16_at(zip, end + 20), 0u);
    std::size_t at = expected_offset;
    for (const ReadEntry& entry : entries) {
        EXPECT_EQ(u16_at(zip, at + 4), 20u);  // made by
        EXPECT_EQ(u16_at(zip, at + 12), 0u);  // time
        EXPECT_EQ(u16_at(zip, at + 14), 0x0021u);
        // Offsets 30 to 41: extra length, comment length, starting disk, internal attributes and
        // the two halves of the external attributes, all zero.
        for (std::size_t field = 30; field < 42; field += 2) EXPECT_EQ(u16_at(zip, at + field), 0u) << field;
        at += 46 + entry.name.size();
    }
}

// ---- independent readers ----

const std::vector<DocxBlock>& sample_blocks() {
    // Covers text needing entities, an empty heading, a page break, every run property and every
    // alignment; the third run's U+FFFF and \x01 must vanish.
    static const std::vector<DocxBlock> blocks = {
        {DocxBlock::Heading{"Recovered text \u2014 Microsoft Publisher 2000"}},
        {DocxBlock::Paragraph{"Caf\u00E9 & <friends> \"quoted\" 'single'"}},
        {DocxBlock::PageBreak{}},
        {DocxBlock::Heading{""}},
        styled({DocxRun{"Bold red ", "Arial", 12.0f, std::array<std::uint8_t, 3>{255, 0, 0}, true, false, false},
                DocxRun{"italic\tunderlined ", "Times & Co", 10.5f, std::nullopt, false, true, true},
                DocxRun{"emoji \U0001F600 and \uFFFF\x01gone", std::nullopt, std::nullopt,
                        std::array<std::uint8_t, 3>{0x0A, 0x00, 0xFF}, false, false, false}},
               DocxAlignment::Centre),
        styled({plain_run("right")}, DocxAlignment::Right),
        styled({plain_run("both")}, DocxAlignment::Justify),
        styled({plain_run("left")}, DocxAlignment::Left),
        styled({}),
    };
    return blocks;
}

TEST(DocxReaders, UnzipTestsTheArchive) {
    // Skipped, not failed, where the tool is absent; the check is unzip's own integrity test.
    if (!test_tools::have_tool("unzip")) GTEST_SKIP() << "unzip is not installed";
    test_tools::TempDir dir;
    const auto path = dir.path() / "sample.docx";
    test_tools::write_file(path, write_docx("T", sample_blocks()));
    const auto result = test_tools::run_command("unzip -t " + test_tools::shell_quote(path.string()));
    EXPECT_EQ(result.exit_code, 0) << result.output;
    EXPECT_NE(result.output.find("No errors detected"), std::string::npos) << result.output;
}

TEST(DocxReaders, EveryPartIsWellFormedXml) {
    if (!test_tools::have_tool("xmllint")) GTEST_SKIP() << "xmllint is not installed";
    test_tools::TempDir dir;
    // The U+FFFE in the title must be dropped, or the core properties part would not be
    // well-formed.
    const auto parts = parts_of(write_docx("A \uFFFE title & more", sample_blocks()));
    int index = 0;
    for (const auto& [name, data] : parts) {
        // Parts come in the map's name order, and each is written to a numbered file for xmllint.
        const auto path = dir.path() / ("part" + std::to_string(index++) + ".xml");
        test_tools::write_file(path, data);
        const auto result = test_tools::run_command("xmllint --noout " + test_tools::shell_quote(path.string()));
        EXPECT_EQ(result.exit_code, 0) << name << "\n" << result.output;
    }
}

TEST(DocxReaders, PythonDocxReadsBackParagraphsAndRunFormatting) {
    test_tools::TempDir dir;
    const auto path = dir.path() / "sample.docx";
    test_tools::write_file(path, write_docx("Tom & Jerry", sample_blocks()));
    const auto result = test_tools::python_docx_readback(path, dir.path());
    if (!result) GTEST_SKIP() << "python-docx is not installed";
    ASSERT_EQ(result->exit_code, 0) << result->output;
    using test_tools::hex_of;
    // Per the expected lines, each paragraph shows its alignment or "-", each run its bold, italic
    // and underline flags, hex font, half-point size, colour and hex text, with "-" for absent
    // values; the last line is the title.
    const std::string expected =
        "P -\nR 1 0 0 - - - " + hex_of("Recovered text \u2014 Microsoft Publisher 2000") + "\n" +
        "P -\nR 0 0 0 - - - " + hex_of("Caf\u00E9 & <friends> \"quoted\" 'single'") + "\n" +
        "P -\nR 0 0 0 - - - " + hex_of("\n") + "\n" +
        "P -\n" +
        "P center\n"
        "R 1 0 0 " + hex_of("Arial") + " 24 FF0000 " + hex_of("Bold red ") + "\n" +
        "R 0 1 1 " + hex_of("Times & Co") + " 21 - " + hex_of("italic\tunderlined ") + "\n" +
        "R 0 0 0 - - 0A00FF " + hex_of("emoji \U0001F600 and gone") + "\n" +
        "P right\nR 0 0 0 - - - " + hex_of("right") + "\n" +
        "P both\nR 0 0 0 - - - " + hex_of("both") + "\n" +
        "P left\nR 0 0 0 - - - " + hex_of("left") + "\n" +
        "P -\n" +
        "T " + hex_of("Tom & Jerry") + "\n";
    EXPECT_EQ(result->output, expected);
}

}  // namespace
}  // namespace tw
