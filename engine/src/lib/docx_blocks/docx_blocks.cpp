/*
 * Turns a parsed publication into the ordered blocks of the DOCX export: a title heading, a fixed
 * opening paragraph, then for every story a page break, a numbered heading and its paragraphs. A
 * story without formatting runs is split into plain paragraphs. A story with runs goes through
 * StyledStory, which cuts each run's text at CR and vertical tab into styled paragraphs and tracks
 * the alignment of the paragraph being built. Non-ASCII characters in the fixed texts are written
 * as escaped UTF-8 bytes.
 */
#include "lib/docx_blocks/docx_blocks.h"

#include <charconv>
#include <optional>
#include <utility>

#include "lib/rtf/rtf.h"
#include "lib/rtf/story_runs.h"

namespace tw {

namespace {

constexpr std::string_view kTitleStart = "Recovered text \xE2\x80\x94 ";
constexpr std::string_view kOpening =
    "Recovered by Tarnwick. Your text is here, ready to use in Word. We've kept the words faithfully; the original "
    "page layout, fonts and colours aren't reproduced in this Word copy. Your original .pub file is exactly as it "
    "was \xE2\x80\x94 nothing has been changed.";
constexpr std::string_view kNoStories =
    "We couldn't find any readable text in this document. That doesn't mean anything is wrong with it \xE2\x80\x94 "
    "the recovery report explains what we did find, and your original file is untouched.";
constexpr std::string_view kEmptyStory = "(empty story)";

// Any code other than the four known ones, kAlignNone included, gives nullopt, so the paragraph is
// written with no alignment.
std::optional<DocxAlignment> docx_alignment(std::uint8_t alignment) {
    switch (alignment) {
        case kAlignLeft: return DocxAlignment::Left;
        case kAlignCentre: return DocxAlignment::Centre;
        case kAlignRight: return DocxAlignment::Right;
        case kAlignJustify: return DocxAlignment::Justify;
        default: return std::nullopt;
    }
}

// Carries the run's resolved font name rather than its font index; the colour becomes an RGB
// triple only when the run has one, otherwise it stays unset.
DocxRun docx_run(const TextRun& run, std::string text) {
    DocxRun out;
    out.text = std::move(text);
    out.font = run.font_name;
    out.size_pt = run.size_pt;
    if (run.colour) out.colour = std::array<std::uint8_t, 3>{run.colour->red, run.colour->green, run.colour->blue};
    out.bold = run.bold;
    out.italic = run.italic;
    out.underline = run.underline;
    return out;
}

// Builds the paragraphs of a story that has formatting runs.
class StyledStory {
public:
    // The first paragraph starts out aligned like the story's first run.
    StyledStory(std::vector<DocxBlock>& blocks, std::uint8_t first_alignment)
        : blocks_(blocks), current_{{}, docx_alignment(first_alignment)} {}

    // CR and vertical tab end a paragraph; the paragraph a break opens takes the given alignment.
    void add(const TextRun& style, std::string_view text, std::optional<DocxAlignment> break_alignment) {
        // A run that opens a paragraph (the run before ended with its break) sets that paragraph's alignment.
        if (current_.runs.empty() && style.alignment != kAlignNone) current_.alignment = docx_alignment(style.alignment);
        std::size_t start = 0;
        while (true) {
            // Each CR or vertical tab closes the current paragraph even if it holds no runs;
            // "ab\r" closes a paragraph with "ab" and leaves an empty one open, which finish()
            // emits.
            const std::size_t end = text.find_first_of("\r\v", start);
            const std::string piece =
                strip_control_chars(text.substr(start, end == std::string_view::npos ? end : end - start));
            // A piece left empty once control characters are stripped adds no run, but a break
            // after it still closes the paragraph.
            if (!piece.empty()) current_.runs.push_back(docx_run(style, piece));
            if (end == std::string_view::npos) break;
            blocks_.push_back(DocxBlock{std::move(current_)});
            // current_ was moved from, so it is reset here before any further runs are added.
            current_ = DocxBlock::Styled{{}, break_alignment};
            start = end + 1;
        }
    }

    std::optional<DocxAlignment> alignment() const { return current_.alignment; }

    // Must be called once after the last add; it emits the open paragraph even when it is empty,
    // so a run story always yields at least one styled block.
    void finish() { blocks_.push_back(DocxBlock{std::move(current_)}); }

private:
    std::vector<DocxBlock>& blocks_;
    DocxBlock::Styled current_;
};

// Requires at least one run, since it reads runs.front(); run_texts is indexed in step with
// story.runs.
void append_run_story(std::vector<DocxBlock>& blocks, const Story& story) {
    const StoryRunTexts texts = slice_story_runs(story);
    StyledStory paragraphs(blocks, story.runs.front().alignment);
    for (std::size_t i = 0; i < story.runs.size(); ++i) {
        // The run's own alignment is the break alignment, so a break inside a right-aligned run
        // opens a right-aligned paragraph.
        paragraphs.add(story.runs[i], texts.run_texts[i], docx_alignment(story.runs[i].alignment));
    }
    // Text past the last run stays, unstyled, in the alignment it continues.
    if (!texts.remainder.empty()) paragraphs.add(TextRun{}, texts.remainder, paragraphs.alignment());
    paragraphs.finish();
}

// A story whose split yields no paragraphs still gets a placeholder line, so its heading never
// stands alone.
void append_plain_story(std::vector<DocxBlock>& blocks, const Story& story) {
    std::vector<std::string> paragraphs = split_paragraphs(story.text);
    if (paragraphs.empty()) {
        blocks.push_back(DocxBlock{DocxBlock::Paragraph{std::string(kEmptyStory)}});
        return;
    }
    for (std::string& paragraph : paragraphs) blocks.push_back(DocxBlock{DocxBlock::Paragraph{std::move(paragraph)}});
}

}  // namespace

DocxDocument native_docx_blocks(const ParsedPublication& publication, std::string_view version_name) {
    DocxDocument document;
    document.title = std::string(kTitleStart) + std::string(version_name);
    std::vector<DocxBlock>& blocks = document.blocks;
    blocks.push_back(DocxBlock{DocxBlock::Heading{document.title}});
    blocks.push_back(DocxBlock{DocxBlock::Paragraph{std::string(kOpening)}});
    if (publication.stories.empty()) {
        blocks.push_back(DocxBlock{DocxBlock::Paragraph{std::string(kNoStories)}});
        return document;
    }
    const std::size_t count = publication.stories.size();
    // n counts from 1 so the heading reads "Story 1 of 3" for the first story.
    for (std::size_t n = 1; n <= count; ++n) {
        const Story& story = publication.stories[n - 1];
        blocks.push_back(DocxBlock{DocxBlock::PageBreak{}});
        blocks.push_back(DocxBlock{DocxBlock::Heading{story_heading(n, count, story.id)}});
        if (story.runs.empty()) {
            append_plain_story(blocks, story);
        } else {
            append_run_story(blocks, story);
        }
    }
    return document;
}

}  // namespace tw
