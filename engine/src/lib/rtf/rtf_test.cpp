// The RTF export and its text helpers: escapes, paragraph splitting, the document written for stories with and
// without runs, and independent readings of the output (structure checks and LibreOffice).
#include "lib/rtf/rtf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "docx/test_tools.h"
#include "lib/rtf/story_runs.h"

namespace tw {
namespace {

// A version text with non-ASCII dashes, so the document heading exercises rtf_escape.
constexpr std::string_view kVersion = "Microsoft Publisher 2002\u20132019";
// The expected header when no run names a font or colour: only the default font and no colour
// table.
constexpr std::string_view kHeaderLine = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Helvetica;}}\n";
constexpr std::string_view kHeadingLine = "\\b Recovered text \\u8212? Microsoft Publisher 2002\\u8211?2019\\b0 \\par\n";

// Only the UTF-16 length is set and every style is unset, so the run writes a bare {text} group.
TextRun run_of(std::uint64_t length) {
    TextRun run;
    run.length = length;
    return run;
}

// A plain run that carries an alignment; used to drive paragraph breaks.
TextRun aligned(std::uint64_t length, std::uint8_t alignment) {
    TextRun run = run_of(length);
    run.alignment = alignment;
    return run;
}

// With no runs the story takes the plain path through split_paragraphs.
Story story_of(std::string text, std::vector<TextRun> runs = {}, std::optional<std::uint32_t> id = std::nullopt) {
    return Story{std::move(text), std::move(runs), id};
}

// fonts is the publication's own font list, which becomes f1 onward in the table.
ParsedPublication publication_of(std::vector<Story> stories, std::vector<std::string> fonts = {}) {
    ParsedPublication publication;
    publication.stories = std::move(stories);
    publication.fonts = std::move(fonts);
    return publication;
}

// The body of a one-story document: what follows the story's heading line, less the closing brace line.
std::string story_body(const Story& story, std::vector<std::string> fonts = {}) {
    // Finds the only story's heading and takes everything from the line after it, less the last
    // two characters, the closing brace and line feed of the document; this works only for
    // one-story documents.
    const std::string rtf = native_rtf(publication_of({story}, std::move(fonts)), kVersion);
    const std::size_t heading = rtf.find("\\par \\b Story 1 of 1");
    const std::size_t start = rtf.find('\n', heading) + 1;
    return rtf.substr(start, rtf.size() - 2 - start);
}

// ---- text helpers ----

struct TextCase {
    std::string_view name;
    std::string_view input;
    std::string_view output;
};

class RtfEscape : public testing::TestWithParam<TextCase> {};
TEST_P(RtfEscape, Escapes) { EXPECT_EQ(rtf_escape(GetParam().input), GetParam().output); }
// é is U+00E9 and is written as 233. U+8000 read as signed 16 bits is 32768 − 65536 = −32768, and
// U+FFFD gives −3. U+1F600 splits into D83D and DE00, giving −10179 and −8704. U+10FFFF splits
// into DBFF and DFFF, giving −9217 and −8193. The ill-formed \xFF becomes U+FFFD, so −3.
INSTANTIATE_TEST_SUITE_P(
    Cases, RtfEscape,
    testing::Values(TextCase{"Specials", "a\\b{c}", "a\\\\b\\{c\\}"},
                    TextCase{"AsciiControlsCopied", "a\tb\nc\x01", "a\tb\nc\x01"},
                    TextCase{"Latin1", "caf\u00E9", "caf\\u233?"},
                    TextCase{"Last15BitValue", "\u7FFF", "\\u32767?"},
                    TextCase{"Above32767IsNegative", "\u8000\uFFFD", "\\u-32768?\\u-3?"},
                    TextCase{"AstralAsSurrogatePair", "\U0001F600", "\\u-10179?\\u-8704?"},
                    TextCase{"LastScalar", "\U0010FFFF", "\\u-9217?\\u-8193?"},
                    TextCase{"IllFormedUtf8", "a\xFF", "a\\u-3?"}),
    [](const testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

class StripControls : public testing::TestWithParam<TextCase> {};
TEST_P(StripControls, Strips) { EXPECT_EQ(strip_control_chars(GetParam().input), GetParam().output); }
// C0Dropped gives its length explicitly because of the embedded NUL, and shows LF, VT, FF and CR
// removed like other controls. NeighboursOfC1Kept checks U+00A0 and U+007E, which sit just outside
// the removed ranges.
INSTANTIATE_TEST_SUITE_P(
    Cases, StripControls,
    testing::Values(TextCase{"TabKept", "a\tb", "a\tb"},
                    TextCase{"C0Dropped", std::string_view("\0\x01\x08\n\v\f\r\x1F" "x", 9), "x"},
                    TextCase{"DeleteAndC1Dropped", "a\x7F\u0080\u0085\u009F" "b", "ab"},
                    TextCase{"NeighboursOfC1Kept", "\u00A0\u00A9\u007E", "\u00A0\u00A9\u007E"}),
    [](const testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

struct SplitCase {
    std::string_view name;
    std::string_view input;
    std::vector<std::string> paragraphs;
};

class SplitParagraphs : public testing::TestWithParam<SplitCase> {};
TEST_P(SplitParagraphs, Splits) { EXPECT_EQ(split_paragraphs(GetParam().input), GetParam().paragraphs); }
// "A\r\nB\r\r" yields A and B because CR LF is one break and the two trailing empty pieces are
// dropped. "A\n\rB" is LF then CR, two breaks with a blank between. A piece made only of controls,
// like \f, survives as a blank paragraph when it is not at the end.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitParagraphs,
    testing::Values(SplitCase{"Empty", "", {}},
                    SplitCase{"OnlySeparators", "\r\n\r\v\n", {}},
                    SplitCase{"CrLfIsOneBreakTrailingDropped", "A\r\nB\r\r", {"A", "B"}},
                    SplitCase{"InnerBlankKept", "A\r\rB", {"A", "", "B"}},
                    SplitCase{"LfCrIsTwoBreaks", "A\n\rB", {"A", "", "B"}},
                    SplitCase{"VerticalTabSplits", "A\vB\nC", {"A", "B", "C"}},
                    SplitCase{"LeadingBlankKept", "\rA", {"", "A"}},
                    SplitCase{"ControlsStrippedPerPiece", "\fA\x01\rB\t", {"A", "B\t"}},
                    SplitCase{"PieceOfControlsOnlyIsBlank", "A\r\f\rB", {"A", "", "B"}}),
    [](const testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });

// ---- the document ----

TEST(NativeRtf, NoStories) {
    // With no stories the note follows the document heading directly, and the document still
    // closes with its brace.
    EXPECT_EQ(native_rtf(publication_of({}), kVersion),
              std::string(kHeaderLine) + std::string(kHeadingLine) +
                  "\\par (no recoverable text stories in this document)\\par\n}\n");
}

TEST(NativeRtf, PlainStoriesWithHeadingsAndIds) {
    // Ids are written in hex, so 26 shows as 0x1A. The empty second story writes only its heading.
    // The double CR in the first story gives one blank paragraph, and its trailing CR gives none.
    // Font names are escaped inside the table too.
    const std::string rtf = native_rtf(
        publication_of({story_of("Hello {world}\r\rBye\r", {}, 26), story_of("", {}, 4294967295u), story_of("x")},
                       {"Ar{i}al\\", "Caf\u00E9"}),
        "Microsoft Publisher 2000");
    EXPECT_EQ(rtf,
              "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Helvetica;}{\\f1 Ar\\{i\\}al\\\\;}{\\f2 Caf\\u233?;}}\n"
              "\\b Recovered text \\u8212? Microsoft Publisher 2000\\b0 \\par\n"
              "\\par \\b Story 1 of 3 (id 0x1A)\\b0 \\par\n"
              "Hello \\{world\\}\\par\n\\par\nBye\\par\n"
              "\\par \\b Story 2 of 3 (id 0xFFFFFFFF)\\b0 \\par\n"
              "\\par \\b Story 3 of 3\\b0 \\par\n"
              "x\\par\n"
              "}\n");
}

// 11.25 pt becomes \fs23; Times is the second listed font, so \f2; the only colour is \cf1. The
// plain run opens a fresh group and carries none of that styling.
TEST(NativeRtf, RunsKeepTheirFormattingInTheirOwnGroup) {
    TextRun bold = run_of(2);
    bold.bold = true;
    bold.italic = true;
    bold.underline = true;
    bold.font = 1;
    bold.font_name = "Times";
    bold.size_pt = 11.25f;
    bold.colour = Rgb{1, 2, 3};
    TextRun plain = run_of(2);
    EXPECT_EQ(story_body(story_of("abcd", {bold, plain}), {"Arial", "Times"}),
              "\\pard\\ql {\\b \\i \\ul \\f2 \\fs23 \\cf1 ab}{cd}\\par\\pard\n");
}

TEST(NativeRtf, AlignmentChangesStartNewParagraphs) {
    // 255 counts as left, so the second run (left) continues the first paragraph; the centred one breaks.
    EXPECT_EQ(story_body(story_of("abc", {aligned(1, kAlignNone), aligned(1, kAlignLeft), aligned(1, kAlignCentre)})),
              "\\pard\\ql {a}{b}\\par\n\\pard\\qc {c}\\par\\pard\n");
    // The justified first run sets the first paragraph and the unset second continues it. The
    // zero-length right-aligned run still breaks the paragraph and writes an empty group.
    EXPECT_EQ(story_body(story_of("ab", {aligned(1, kAlignJustify), aligned(1, kAlignNone), aligned(0, kAlignRight)})),
              "\\pard\\qj {a}{b}\\par\n\\pard\\qr {}\\par\\pard\n");
    // A run that starts a paragraph (the one before ended with its CR) sets its alignment without a second break;
    // one whose CR comes first still ends the paragraph before it.
    EXPECT_EQ(story_body(story_of("a\rb", {aligned(2, kAlignLeft), aligned(1, kAlignCentre)})),
              "\\pard\\ql {a\\par\n}\\pard\\qc {b}\\par\\pard\n");
    // Here the CR opens the centred run: the left paragraph holding a ends before \pard\qc, and
    // the run's own CR then writes \par inside its group ahead of b.
    EXPECT_EQ(story_body(story_of("a\rb", {aligned(1, kAlignLeft), aligned(2, kAlignCentre)})),
              "\\pard\\ql {a}\\par\n\\pard\\qc {\\par\nb}\\par\\pard\n");
}

TEST(NativeRtf, ARunThatPutsNoTextIntoItsNewParagraphLeavesNoBlankParagraph) {
    // The centred run breaks after "a" but carries nothing (empty, or only controls); the right-aligned run that
    // follows is the first to write into that paragraph, so it only sets its alignment.
    for (const std::uint64_t centred_length : {0, 1}) {
        SCOPED_TRACE(centred_length);
        // With length 1 the centred run covers only the form feed, which is stripped, so both
        // cases write the same empty group.
        const std::string text = centred_length == 0 ? "ac" : "a\fc";
        EXPECT_EQ(story_body(story_of(text, {aligned(1, kAlignLeft), aligned(centred_length, kAlignCentre),
                                             aligned(1, kAlignRight)})),
                  "\\pard\\ql {a}\\par\n\\pard\\qc {}\\pard\\qr {c}\\par\\pard\n");
    }
}

TEST(NativeRtf, CarriageReturnsInsideARunSplitItAndOtherControlsGo) {
    TextRun run = run_of(11);
    run.bold = true;
    EXPECT_EQ(story_body(story_of("a\rb\n\vc\r\u00E9\f", {run})),
              "\\pard\\ql {\\b a\\par\nbc\\par\n\\u233?}\\par\\pard\n");
}

TEST(NativeRtf, TextAfterTheLastRunIsKeptUnstyled) {
    TextRun first = run_of(4);
    first.bold = true;
    // The first run covers 0123 and the second 456. 789 lies past the last run and is written
    // unstyled outside any group.
    EXPECT_EQ(story_body(story_of("0123456789", {first, run_of(3)})), "\\pard\\ql {\\b 0123}{456}789\\par\\pard\n");
    // The four-unit bold run ends after c, so d follows the group, and the CR inside the run still
    // breaks the paragraph. With a one-unit run the CR falls in the unstyled remainder instead.
    EXPECT_EQ(story_body(story_of("ab\rcd", {first})), "\\pard\\ql {\\b ab\\par\nc}d\\par\\pard\n");
    EXPECT_EQ(story_body(story_of("ab\rcd", {run_of(1)})), "\\pard\\ql {a}b\\par\ncd\\par\\pard\n");
}

TEST(NativeRtf, LongRunsStopAtTheTextAndSurrogatesSplitByRunsBecomeReplacements) {
    // A run of maximum length takes all the text and the following run gets an empty group, so
    // lengths past the end are cut at the text.
    EXPECT_EQ(story_body(story_of("ab", {run_of(std::numeric_limits<std::uint64_t>::max()), run_of(5)})),
              "\\pard\\ql {ab}{}\\par\\pard\n");
    // The emoji is two UTF-16 units; a run boundary between them leaves two unpaired halves.
    EXPECT_EQ(story_body(story_of("\U0001F600", {run_of(1), run_of(1)})),
              "\\pard\\ql {\\u-3?}{\\u-3?}\\par\\pard\n");
    EXPECT_EQ(story_body(story_of("\U0001F600", {run_of(2)})), "\\pard\\ql {\\u-10179?\\u-8704?}\\par\\pard\n");
}

struct SizeCase {
    float size;
    std::string_view control;
};

TEST(NativeRtf, FontSizesInHalfPoints) {
    // 10.5 doubles to 21. 11.25 doubles to 22.5 and is written 23, and −11.25 as −23. 0.2 gives
    // 0.4 and is written 0. NaN becomes 0, and the infinities become the limits of a signed 64-bit
    // number.
    const std::vector<SizeCase> cases = {{10.5f, "\\fs21 "},
                                         {11.25f, "\\fs23 "},
                                         {-11.25f, "\\fs-23 "},
                                         {0.2f, "\\fs0 "},
                                         {std::numeric_limits<float>::quiet_NaN(), "\\fs0 "},
                                         {std::numeric_limits<float>::infinity(), "\\fs9223372036854775807 "},
                                         {-std::numeric_limits<float>::infinity(), "\\fs-9223372036854775808 "}};
    for (const SizeCase& c : cases) {
        TextRun run = run_of(1);
        run.size_pt = c.size;
        EXPECT_EQ(story_body(story_of("x", {run})), "\\pard\\ql {" + std::string(c.control) + "x}\\par\\pard\n")
            << c.size;
    }
}

TEST(NativeRtf, ColourTableListsDistinctColoursInFirstUse) {
    auto coloured = [](Rgb colour) {
        TextRun run = run_of(1);
        run.colour = colour;
        return run;
    };
    const Rgb red{255, 0, 0};
    const Rgb blue{0, 0, 255};
    // Red and blue are numbered 1 and 2 in the first story; the second story reuses those numbers,
    // and its uncoloured run writes no \cf.
    const std::string rtf = native_rtf(publication_of({story_of("ab", {coloured(red), coloured(blue)}),
                                                       story_of("cd", {coloured(blue), run_of(1), coloured(red)})}),
                                       kVersion);
    // The colour table must follow the font table directly and precede the document heading.
    EXPECT_NE(rtf.find("}\n{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\n\\b Recovered"),
              std::string::npos)
        << rtf;
    EXPECT_NE(rtf.find("{\\cf1 a}{\\cf2 b}"), std::string::npos);
    EXPECT_NE(rtf.find("{\\cf2 c}{d}"), std::string::npos);
}

TEST(NativeRtf, FontNumbersFollowTheResolvedFontName) {
    // The stored index 5 resolved to Courier; equal names share the first table entry; a resolved name that the
    // list lacks gets an entry after it; a run without a resolved name keeps the default font.
    TextRun courier = run_of(1);
    courier.font = 5;
    courier.font_name = "Courier";
    TextRun arial = run_of(1);
    arial.font = 0;
    arial.font_name = "Arial";
    TextRun extra = run_of(1);
    extra.font = 9;
    extra.font_name = "Zapf";
    TextRun unnamed = run_of(1);
    unnamed.font = 2;
    const std::string rtf =
        native_rtf(publication_of({story_of("abcd", {courier, arial, extra, unnamed})}, {"Arial", "Courier", "Arial"}),
                   kVersion);
    EXPECT_TRUE(rtf.starts_with("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Helvetica;}{\\f1 Arial;}{\\f2 Courier;}"
                                "{\\f3 Arial;}{\\f4 Zapf;}}\n"))
        << rtf;
    // Courier gets its own entry 2, and Arial the first of its two entries. Zapf gets the added
    // entry 4. The unnamed run writes no \f even though its stored index is set.
    EXPECT_NE(rtf.find("{\\f2 a}{\\f1 b}{\\f4 c}{d}"), std::string::npos) << rtf;
}

TEST(NativeRtf, StoryAfterAnAlignedStoryStartsFromDefaultParagraph) {
    const std::string rtf =
        native_rtf(publication_of({story_of("a", {aligned(1, kAlignCentre)}), story_of("b")}), kVersion);
    // The first story ends with the \par\pard reset before the second heading, so the plain story
    // does not inherit centred alignment.
    const std::size_t reset = rtf.find("\\par\\pard\n");
    ASSERT_NE(reset, std::string::npos);
    EXPECT_LT(reset, rtf.find("Story 2 of 2"));
}

// ---- independent readings ----

// Two stories: the first with a fully styled run (emoji and tab included), plain runs after it, a centred and a
// right-aligned paragraph and text past its last run; the second without runs.
ParsedPublication oracle_publication() {
    TextRun styled = run_of(11);
    styled.bold = true;
    styled.italic = true;
    styled.underline = true;
    styled.font = 0;
    styled.font_name = "Arial";
    styled.size_pt = 20.0f;
    styled.colour = Rgb{255, 0, 0};
    styled.alignment = kAlignCentre;
    TextRun plain = run_of(13);
    TextRun right = aligned(5, kAlignRight);
    // "Big\tred \U0001F600!" is 11 UTF-16 units, " plain {x}\\ \r" 13, "right" 5, the rest is after the last run.
    return publication_of({story_of("Big\tred \U0001F600! plain {x}\\ \rright tail", {styled, plain, right}, 7),
                           story_of("Caf\u00E9 \u4E2D\u6587\r\rlast")},
                          {"Arial"});
}

TEST(NativeRtfReaders, OutputIsAsciiWithBalancedGroups) {
    // Both a full document and the no-story form must be pure ASCII with matching braces.
    EXPECT_TRUE(test_tools::rtf_is_ascii_and_balanced(native_rtf(oracle_publication(), kVersion)));
    EXPECT_TRUE(test_tools::rtf_is_ascii_and_balanced(native_rtf(publication_of({}), kVersion)));
}

TEST(NativeRtfReaders, LibreOfficeReadsTheTextAndNoStylingLeaks) {
    test_tools::TempDir dir;
    const auto rtf_path = dir.path() / "stories.rtf";
    test_tools::write_file(rtf_path, native_rtf(oracle_publication(), kVersion));
    // The test is skipped, not failed, when LibreOffice or python-docx is missing.
    if (!test_tools::have_tool("soffice")) GTEST_SKIP() << "LibreOffice is not installed";
    // A profile folder inside the temporary directory keeps the conversion from using any shared
    // LibreOffice profile.
    const auto converted = test_tools::run_command(
        "soffice -env:UserInstallation=file://" + (dir.path() / "profile").string() +
        " --headless --convert-to docx --outdir " + test_tools::shell_quote(dir.path().string()) + " " +
        test_tools::shell_quote(rtf_path.string()));
    ASSERT_TRUE(std::filesystem::exists(dir.path() / "stories.docx")) << converted.output;
    const auto readback = test_tools::python_docx_readback(dir.path() / "stories.docx", dir.path());
    if (!readback) GTEST_SKIP() << "python-docx is not installed";
    ASSERT_EQ(readback->exit_code, 0) << readback->output;
    const auto paragraphs = test_tools::parse_readback(readback->output);

    std::vector<std::string> texts;
    for (const auto& paragraph : paragraphs) texts.push_back(paragraph.text());
    // The empty paragraphs come from the \par that opens each story heading and from the double CR
    // in the second story. The CR at the end of the plain run splits off "right tail".
    const std::vector<std::string> expected = {"Recovered text \u2014 Microsoft Publisher 2002\u20132019",
                                               "",
                                               "Story 1 of 2 (id 0x7)",
                                               "Big\tred \U0001F600! plain {x}\\ ",
                                               "right tail",
                                               "",
                                               "Story 2 of 2",
                                               "Caf\u00E9 \u4E2D\u6587",
                                               "",
                                               "last"};
    ASSERT_EQ(texts, expected) << readback->output;

    // The styled run keeps every property; everything after it, in its story and the next, has none of them.
    const auto& first = paragraphs[3];
    EXPECT_EQ(first.alignment, "center");
    ASSERT_FALSE(first.runs.empty());
    const auto& big = first.runs.front();
    EXPECT_EQ(big.text, "Big\tred \U0001F600!");
    EXPECT_TRUE(big.bold && big.italic && big.underline);
    EXPECT_EQ(big.font, "Arial");
    // 40 is twice the 20 pt size, matching the half-point value written as \fs40.
    EXPECT_EQ(big.size, "40");
    EXPECT_EQ(big.colour, "FF0000");
    EXPECT_EQ(paragraphs[4].alignment, "right");
    // The loop starts at the second run of paragraph 3, skipping the styled run itself. Paragraph
    // 6 is the second story's heading, so bold is expected only there.
    for (std::size_t p = 3; p < paragraphs.size(); ++p) {
        for (std::size_t r = p == 3 ? 1 : 0; r < paragraphs[p].runs.size(); ++r) {
            const auto& run = paragraphs[p].runs[r];
            const bool heading = p == 6;
            EXPECT_EQ(run.bold, heading) << run.text;
            EXPECT_FALSE(run.italic || run.underline) << run.text;
            EXPECT_NE(run.font, "Arial") << run.text;
            EXPECT_NE(run.size, "40") << run.text;
            EXPECT_EQ(run.colour, "-") << run.text;
        }
    }
    // From paragraph 5 on, after the right-aligned paragraph, neither right nor centre alignment
    // may remain, which shows the reset at the story's end works.
    for (std::size_t p = 5; p < paragraphs.size(); ++p) {
        EXPECT_NE(paragraphs[p].alignment, "right") << paragraphs[p].text();
        EXPECT_NE(paragraphs[p].alignment, "center") << paragraphs[p].text();
    }
}

}  // namespace
}  // namespace tw
