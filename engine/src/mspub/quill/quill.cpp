#include "mspub/quill/quill.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "common/utf.h"
#include "mspub/quill/quill_directory.h"
#include "mspub/quill/quill_messages.h"
#include "mspub/quill/quill_runs.h"
#include "mspub/quill/quill_tables.h"

namespace tw {

namespace {

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
    return checked_add(a, b).value_or(std::numeric_limits<std::uint64_t>::max());
}

// Cuts the TEXT chunk into stories by the declared lengths. A story of declared length 0 is a real, empty story
// (a text frame may still refer to its id), so it is kept and the walk goes on; the walk ends only when a story
// that should have text finds none left.
std::vector<Story> cut_stories(Bytes stream, const QuillEntry& text, const QuillTables& tables,
                               std::vector<StorySpan>& spans, std::vector<std::string>& warnings) {
    std::vector<Story> stories;
    const std::vector<std::uint32_t>& lengths = tables.story_lengths;
    const std::uint64_t text_end =
        std::min<std::uint64_t>(std::uint64_t{text.offset} + std::uint64_t{text.length}, stream.size());
    std::uint64_t position = text.offset;
    std::uint64_t character = 0;
    stories.reserve(lengths.size());
    spans.reserve(lengths.size());
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        const std::uint64_t declared = lengths[i];
        const std::uint64_t wanted_bytes = 2 * declared;
        std::uint64_t end = position;
        if (declared != 0) {
            end = std::min(position + wanted_bytes, text_end);
            if (end <= position) {
                warnings.push_back(quill_messages::format(quill_messages::kTextEndedEarly, {i, lengths.size()}));
                break;
            }
        }
        const std::vector<std::uint16_t> units = utf16le_units(clamp_slice(stream, position, end - position));
        if (end - position < wanted_bytes) {
            warnings.push_back(
                quill_messages::format(quill_messages::kStoryTruncated, {i + 1, units.size(), declared}));
        }
        Story story;
        story.text = utf16_to_utf8(units);
        if (i < tables.story_ids.size()) story.id = tables.story_ids[i];
        stories.push_back(std::move(story));
        spans.push_back(StorySpan{character, saturating_add(character, units.size())});
        position = end;
        character = saturating_add(character, declared);
    }
    return stories;
}

// The whole TEXT chunk as one story, its span starting at character 0 so the format tables, whose positions count
// from the start of the text, apply as stored. It takes a story id only when the id table lists exactly one story,
// the one case where that id cannot belong to part of the text. Absent when the chunk holds no whole character.
std::optional<Story> whole_text_story(Bytes stream, const QuillEntry& text, const QuillTables& tables,
                                      std::vector<StorySpan>& spans) {
    const std::uint64_t text_end =
        std::min<std::uint64_t>(std::uint64_t{text.offset} + std::uint64_t{text.length}, stream.size());
    if (text_end <= text.offset) return std::nullopt;
    const std::vector<std::uint16_t> units = utf16le_units(clamp_slice(stream, text.offset, text_end - text.offset));
    if (units.empty()) return std::nullopt;
    Story story;
    story.text = utf16_to_utf8(units);
    if (tables.story_ids.size() == 1) story.id = tables.story_ids[0];
    spans.push_back(StorySpan{0, units.size()});
    return story;
}

}  // namespace

std::vector<std::uint16_t> utf16le_units(Bytes bytes) {
    std::vector<std::uint16_t> units;
    units.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        units.push_back(static_cast<std::uint16_t>(bytes[i] | (bytes[i + 1] << 8)));
    }
    return units;
}

QuillResult parse_quill(Bytes quill, std::vector<std::string>& warnings) {
    QuillResult result;
    const std::vector<QuillEntry> entries = read_quill_directory(quill, warnings);
    const QuillTables tables = read_quill_tables(quill, entries, warnings);
    result.fonts = font_list(tables);

    const QuillEntry* text = find_quill_chunk(entries, kChunkText);
    if (text == nullptr) {
        warnings.emplace_back(quill_messages::kNoText);
        return result;
    }
    std::vector<StorySpan> spans;
    if (tables.story_lengths.empty()) {
        // Without the length table the story boundaries are unknown, but the text itself is intact: keeping it
        // whole as one story loses nothing and guesses nothing, where dropping it would lose the document.
        std::optional<Story> whole = whole_text_story(quill, *text, tables, spans);
        if (!whole) {
            warnings.emplace_back(quill_messages::kNoStoryLengthsNoText);
            return result;
        }
        warnings.emplace_back(quill_messages::kNoStoryLengths);
        result.stories.push_back(std::move(*whole));
    } else {
        result.stories = cut_stories(quill, *text, tables, spans, warnings);
    }
    StoryRuns runs = build_story_runs(spans, tables.txbt, tables.plnt, tables.font_slots);
    for (std::size_t i = 0; i < result.stories.size(); ++i) result.stories[i].runs = std::move(runs.per_story[i]);
    if (runs.capped) {
        warnings.push_back(quill_messages::format(quill_messages::kRunsCapped, {kQuillMaxRuns}));
    }
    return result;
}

}  // namespace tw
