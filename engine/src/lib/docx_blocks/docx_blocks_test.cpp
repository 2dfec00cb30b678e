// The blocks of the DOCX export: document frame, stories with and without runs, paragraph breaks and their
// alignment, fonts by resolved name, and text past the last run.
#include "lib/docx_blocks/docx_blocks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tw {
namespace {

constexpr std::string_view kVersion = "Microsoft Publisher 2000";
const std::string kTitle = "Recovered text \u2014 Microsoft Publisher 2000";

// Only length and alignment are set, so all other styling stays at its defaults and compares equal
// to the plain runs built by styled().
TextRun run_of(std::uint64_t length, std::uint8_t alignment = kAlignNone) {
    TextRun run;
    run.length = length;
    run.alignment = alignment;
    return run;
}

ParsedPublication publication_of(std::vector<Story> stories, std::vector<std::string> fonts = {}) {
    ParsedPublication publication;
    publication.stories = std::move(stories);
    publication.fonts = std::move(fonts);
    return publication;
}

DocxBlock heading(std::string text) { return DocxBlock{DocxBlock::Heading{std::move(text)}}; }
DocxBlock paragraph(std::string text) { return DocxBlock{DocxBlock::Paragraph{std::move(text)}}; }
DocxBlock page_break() { return DocxBlock{DocxBlock::PageBreak{}}; }
// An expected styled block whose runs carry only text, matching runs made by run_of.
DocxBlock styled(std::vector<std::string> texts, std::optional<DocxAlignment> alignment = std::nullopt) {
    DocxBlock::Styled block{{}, alignment};
    for (std::string& text : texts) {
        DocxRun run;
        run.text = std::move(text);
        block.runs.push_back(std::move(run));
    }
    return DocxBlock{std::move(block)};
}

// The blocks after the story's heading, for a one-story publication.
std::vector<DocxBlock> story_blocks(Story story) {
    const DocxDocument document = native_docx_blocks(publication_of({std::move(story)}), kVersion);
    // Drops the title heading, opening paragraph, page break and story heading, which is four
    // blocks.
    return {document.blocks.begin() + 4, document.blocks.end()};
}

TEST(DocxBlocks, NoStoriesGivesThreeBlocks) {
    const DocxDocument document = native_docx_blocks(publication_of({}), kVersion);
    EXPECT_EQ(document.title, kTitle);
    ASSERT_EQ(document.blocks.size(), 3u);
    EXPECT_EQ(document.blocks[0], heading(kTitle));
    EXPECT_EQ(document.blocks[1],
              paragraph("Recovered by Tarnwick. Your text is here, ready to use in Word. We've kept the words "
                        "faithfully; the original page layout, fonts and colours aren't reproduced in this Word copy. "
                        "Your original .pub file is exactly as it was \u2014 nothing has been changed."));
    EXPECT_EQ(document.blocks[2],
              paragraph("We couldn't find any readable text in this document. That doesn't mean anything is wrong "
                        "with it \u2014 the recovery report explains what we did find, and your original file is "
                        "untouched."));
}

TEST(DocxBlocks, PlainStoriesHeadingsAndIds) {
    // Ids cover none, a small value (26 shows as 0x1A) and the largest 32-bit value; "a\r\rb\r"
    // gives "a", "" and "b", keeping the inner blank paragraph but not the trailing one.
    const DocxDocument document = native_docx_blocks(
        publication_of({Story{"Hello", {}, std::nullopt}, Story{"", {}, 26}, Story{"a\r\rb\r", {}, 4294967295u}}),
        kVersion);
    const std::vector<DocxBlock> expected = {
        heading(kTitle),         document.blocks[1],
        page_break(),            heading("Story 1 of 3"), paragraph("Hello"),
        page_break(),            heading("Story 2 of 3 (id 0x1A)"), paragraph("(empty story)"),
        page_break(),            heading("Story 3 of 3 (id 0xFFFFFFFF)"), paragraph("a"), paragraph(""),
        paragraph("b")};
    EXPECT_EQ(document.blocks, expected);
}

struct RunStoryCase {
    std::string_view name;
    Story story;
    std::vector<DocxBlock> blocks;
};

class DocxRunStory : public testing::TestWithParam<RunStoryCase> {};

TEST_P(DocxRunStory, Blocks) { EXPECT_EQ(story_blocks(GetParam().story), GetParam().blocks); }

INSTANTIATE_TEST_SUITE_P(
    Cases, DocxRunStory,
    testing::Values(
        RunStoryCase{"TrailingCrEndsWithEmptyStyledBlock", {"ab\r", {run_of(3, kAlignCentre)}, {}},
                     {styled({"ab"}, DocxAlignment::Centre), styled({}, DocxAlignment::Centre)}},
        RunStoryCase{"VerticalTabBreaksLineFeedDoesNot", {"a\vb\nc", {run_of(5)}, {}}, {styled({"a"}), styled({"bc"})}},
        RunStoryCase{"BreakInsideRunTakesThatRunsAlignment",
                     {"ab\rcd", {run_of(1, kAlignLeft), run_of(3, kAlignRight), run_of(1, kAlignCentre)}, {}},
                     {styled({"a", "b"}, DocxAlignment::Left), styled({"c", "d"}, DocxAlignment::Right)}},
        RunStoryCase{"RunOpeningAParagraphSetsItsAlignment",
                     {"ab\rcd", {run_of(3, kAlignLeft), run_of(2, kAlignCentre)}, {}},
                     {styled({"ab"}, DocxAlignment::Left), styled({"cd"}, DocxAlignment::Centre)}},
        RunStoryCase{"UnalignedRunKeepsParagraphAlignment", {"ab\rcd", {run_of(3, kAlignRight), run_of(2)}, {}},
                     {styled({"ab"}, DocxAlignment::Right), styled({"cd"}, DocxAlignment::Right)}},
        RunStoryCase{"EmptyPiecesAddNoRun", {"\f\r", {run_of(2, kAlignNone), run_of(0)}, {}},
                     {styled({}), styled({})}},
        RunStoryCase{"TextPastTheLastRunKeptUnstyled", {"0123456789", {run_of(4), run_of(3)}, {}},
                     {styled({"0123", "456", "789"})}},
        RunStoryCase{"RemainderBreaksKeepCurrentAlignment", {"ab\rcd", {run_of(1, kAlignJustify)}, {}},
                     {styled({"a", "b"}, DocxAlignment::Justify), styled({"cd"}, DocxAlignment::Justify)}}),
    [](const testing::TestParamInfo<RunStoryCase>& info) { return std::string(info.param.name); });

// Font index 7 lies beyond the empty font list and is ignored; only font_name reaches the output,
// and the run with index 0 but no name gets no font.
TEST(DocxBlocks, RunsCarryResolvedFontAndStyling) {
    TextRun run = run_of(2, kAlignCentre);
    run.font = 7;  // beyond the font list; the resolved name is what counts
    run.font_name = "Courier";
    run.size_pt = 9.5f;
    run.colour = Rgb{1, 2, 3};
    run.bold = true;
    run.italic = true;
    run.underline = true;
    TextRun unnamed = run_of(1);
    unnamed.font = 0;
    const auto blocks = story_blocks(Story{"abc", {run, unnamed}, {}});
    ASSERT_EQ(blocks.size(), 1u);
    const auto& block = std::get<DocxBlock::Styled>(blocks[0].value);
    ASSERT_EQ(block.runs.size(), 2u);
    EXPECT_EQ(block.runs[0], (DocxRun{"ab", "Courier", 9.5f, std::array<std::uint8_t, 3>{1, 2, 3}, true, true, true}));
    EXPECT_EQ(block.runs[1].font, std::nullopt);
    EXPECT_EQ(block.alignment, DocxAlignment::Centre);
}

}  // namespace
}  // namespace tw
