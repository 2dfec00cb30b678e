/*
 * Builds the RTF export of a publication's stories as one string. A Tables object first walks
 * every run to number fonts and colours, then writes the header with the font table and, only if
 * some run has a colour, the colour table. The run writers look their numbers up in that object,
 * so it must be built from the same publication. Each story gets a bold heading: a story without
 * runs is written paragraph by paragraph, while one with runs is written run by run, each run in a
 * brace group of its own, with alignment changes opening new \pard paragraphs.
 */
#include <charconv>
#include <cstdint>
#include <map>
#include <unordered_map>

#include "common/half_points.h"
#include "lib/rtf/rtf.h"
#include "lib/rtf/story_runs.h"

namespace tw {

namespace {

// The fixed texts of the document; "{}" marks where a value goes.
constexpr std::string_view kHeader = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Helvetica;}";
// The semicolon right after the control word is the empty first entry, so the colour numbers that
// runs use start at 1.
constexpr std::string_view kColourTableStart = "{\\colortbl;";
// Closes one table group only; the document group opened by the header is closed by kDocumentEnd.
constexpr std::string_view kTableEnd = "}\n";
constexpr std::string_view kDocumentHeading = "Recovered text \xE2\x80\x94 ";
constexpr std::string_view kNoStories = "\\par (no recoverable text stories in this document)\\par\n";
constexpr std::string_view kStoryHeadingStart = "\\par \\b ";
constexpr std::string_view kHeadingEnd = "\\b0 \\par\n";
constexpr std::string_view kBoldStart = "\\b ";
constexpr std::string_view kParagraphEnd = "\\par\n";
// After a story written run by run, the paragraph formatting is reset so that its alignment stays with it.
constexpr std::string_view kRunStoryEnd = "\\par\\pard\n";
constexpr std::string_view kDocumentEnd = "}\n";

// Any other value, kAlignNone among them, falls back to left.
std::string_view alignment_control(std::uint8_t alignment) {
    switch (alignment) {
        case kAlignCentre: return "\\qc";
        case kAlignRight: return "\\qr";
        case kAlignJustify: return "\\qj";
        default: return "\\ql";
    }
}

// 24 bytes hold any 64-bit integer with its sign (at most 20 characters), including the extreme
// half-point sizes.
template <typename Number>
void append_number(std::string& out, Number value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

// Packs the channels into one key; for example, {255, 0, 0} gives 0xFF0000, so equal colours share
// one table entry.
std::uint32_t colour_key(const Rgb& colour) {
    return (static_cast<std::uint32_t>(colour.red) << 16) | (colour.green << 8) | colour.blue;
}

// The font and colour tables of the document, and the number each run refers to.
class Tables {
public:
    explicit Tables(const ParsedPublication& publication) {
        // The table lists the publication's fonts in order, equal names included; a run names the first entry
        // of its font, and a name the list lacks gets an entry of its own after them.
        fonts_ = publication.fonts;
        // try_emplace keeps the first index of a repeated name: {"Arial", "Courier", "Arial"} maps
        // Arial to 1 and Courier to 2, while the table still lists f3 Arial. Numbering starts at 1
        // because \f0 is the header's default font.
        for (std::size_t i = 0; i < fonts_.size(); ++i) font_numbers_.try_emplace(fonts_[i], i + 1);
        for (const Story& story : publication.stories) {
            for (const TextRun& run : story.runs) {
                // A name not yet mapped gets the next number and is appended, so each table
                // position matches its number.
                if (run.font_name && font_numbers_.try_emplace(*run.font_name, fonts_.size() + 1).second) {
                    fonts_.push_back(*run.font_name);
                }
                // Colours are numbered in order of first use across all stories, with no entry for
                // runs without a colour.
                if (run.colour && colour_numbers_.try_emplace(colour_key(*run.colour), colours_.size() + 1).second) {
                    colours_.push_back(*run.colour);
                }
            }
        }
    }

    void append_tables(std::string& out) const {
        out += kHeader;
        for (std::size_t i = 0; i < fonts_.size(); ++i) {
            out += "{\\f";
            append_number(out, i + 1);
            out.push_back(' ');
            out += rtf_escape(fonts_[i]);
            out += ";}";
        }
        out += kTableEnd;
        // Without any coloured run, no colour table group is written at all.
        if (colours_.empty()) return;
        out += kColourTableStart;
        for (const Rgb& colour : colours_) {
            out += "\\red";
            append_number(out, colour.red);
            out += "\\green";
            append_number(out, colour.green);
            out += "\\blue";
            append_number(out, colour.blue);
            out.push_back(';');
        }
        out += kTableEnd;
    }

    // at() throws for a name the constructor never saw; every run name from the constructing
    // publication was added there.
    std::size_t font_number(const std::string& name) const { return font_numbers_.at(name); }
    std::size_t colour_number(const Rgb& colour) const { return colour_numbers_.at(colour_key(colour)); }

private:
    std::vector<std::string> fonts_;
    std::unordered_map<std::string, std::size_t> font_numbers_;
    std::vector<Rgb> colours_;
    std::map<std::uint32_t, std::size_t> colour_numbers_;
};

void append_heading(std::string& out, std::string_view start, std::string_view text) {
    out += start;
    out += rtf_escape(text);
    out += kHeadingEnd;
}

void append_opening_controls(std::string& out, const TextRun& run, const Tables& tables) {
    if (run.bold) out += "\\b ";
    if (run.italic) out += "\\i ";
    if (run.underline) out += "\\ul ";
    if (run.font_name) {
        out += "\\f";
        append_number(out, tables.font_number(*run.font_name));
        out.push_back(' ');
    }
    if (run.size_pt) {
        out += "\\fs";
        // \fs takes half points; half_points converts the stored point size.
        append_number(out, half_points(*run.size_pt));
        out.push_back(' ');
    }
    if (run.colour) {
        out += "\\cf";
        append_number(out, tables.colour_number(*run.colour));
        out.push_back(' ');
    }
}

// Text of one run: each CR ends a paragraph; other controls are dropped. Keeps track of whether the current
// paragraph has received any text yet.
void append_run_text(std::string& out, std::string_view text, bool& paragraph_has_text) {
    std::size_t start = 0;
    while (true) {
        const std::size_t cr = text.find('\r', start);
        const std::string piece =
            strip_control_chars(text.substr(start, cr == std::string_view::npos ? cr : cr - start));
        // Only a piece with text left after stripping counts, so a run made only of controls
        // leaves the paragraph empty.
        if (!piece.empty()) paragraph_has_text = true;
        out += rtf_escape(piece);
        if (cr == std::string_view::npos) break;
        // Each CR ends the paragraph inside the run's group; the next piece starts a fresh, still
        // empty paragraph.
        out += kParagraphEnd;
        paragraph_has_text = false;
        start = cr + 1;
    }
}

void append_paragraph_start(std::string& out, std::uint8_t alignment) {
    out += "\\pard";
    out += alignment_control(alignment);
    out.push_back(' ');
}

void append_run_story(std::string& out, const Story& story, const Tables& tables) {
    const StoryRunTexts texts = slice_story_runs(story);
    // The caller sends only stories with runs, so front() exists. An unset first alignment opens a
    // left-aligned paragraph.
    std::uint8_t current = story.runs.front().alignment == kAlignNone ? kAlignLeft : story.runs.front().alignment;
    append_paragraph_start(out, current);
    bool paragraph_has_text = false;
    for (std::size_t i = 0; i < story.runs.size(); ++i) {
        const TextRun& run = story.runs[i];
        // Runs with kAlignNone continue whatever alignment is current.
        if (run.alignment != kAlignNone && run.alignment != current) {
            // A run that opens a paragraph (its predecessor ended with a CR) only sets that paragraph's
            // alignment; breaking again would invent a blank paragraph.
            if (paragraph_has_text) out += kParagraphEnd;
            append_paragraph_start(out, run.alignment);
            current = run.alignment;
            paragraph_has_text = false;
        }
        out.push_back('{');
        append_opening_controls(out, run, tables);
        // run_texts holds one slice per run, in run order.
        append_run_text(out, texts.run_texts[i], paragraph_has_text);
        out.push_back('}');
    }
    // Text past the last run goes outside any group, so it has no character styling but stays in
    // the current paragraph.
    append_run_text(out, texts.remainder, paragraph_has_text);
    out += kRunStoryEnd;
}

void append_plain_story(std::string& out, const Story& story) {
    // An empty story text yields no paragraphs, so only its heading appears.
    for (const std::string& paragraph : split_paragraphs(story.text)) {
        out += rtf_escape(paragraph);
        out += kParagraphEnd;
    }
}

}  // namespace

std::string native_rtf(const ParsedPublication& publication, std::string_view version_name) {
    const Tables tables(publication);
    std::string out;
    tables.append_tables(out);
    append_heading(out, kBoldStart, std::string(kDocumentHeading) + std::string(version_name));
    // The note stands in for the story list; with zero stories the loop below writes nothing.
    if (publication.stories.empty()) {
        out += kNoStories;
    }
    const std::size_t count = publication.stories.size();
    // n counts from 1 because it is the number shown in "Story n of count".
    for (std::size_t n = 1; n <= count; ++n) {
        const Story& story = publication.stories[n - 1];
        append_heading(out, kStoryHeadingStart, story_heading(n, count, story.id));
        if (story.runs.empty()) {
            append_plain_story(out, story);
        } else {
            append_run_story(out, story, tables);
        }
    }
    out += kDocumentEnd;
    return out;
}

}  // namespace tw
