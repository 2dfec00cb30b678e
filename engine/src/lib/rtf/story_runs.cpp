/*
 * Cuts a story's UTF-8 text into one string per formatting run by walking a cursor over its UTF-16
 * units, and builds the story heading line. The cursor never passes the unit count, so each
 * subspan stays in range.
 */
#include "lib/rtf/story_runs.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <span>

#include "common/utf.h"

namespace tw {

StoryRunTexts slice_story_runs(const Story& story) {
    const std::u16string units = utf8_to_utf16(story.text);
    const std::span<const std::uint16_t> all(reinterpret_cast<const std::uint16_t*>(units.data()), units.size());
    StoryRunTexts result;
    result.run_texts.reserve(story.runs.size());
    std::uint64_t cursor = 0;
    for (const TextRun& run : story.runs) {
        // Saturates instead of wrapping, so a huge run length cannot make wanted smaller than
        // cursor.
        const std::uint64_t wanted = run.length > std::numeric_limits<std::uint64_t>::max() - cursor
                                         ? std::numeric_limits<std::uint64_t>::max()
                                         : cursor + run.length;
        // Example: with 5 units and runs of 3, 4 and 2, the texts cover units 0 to 3, then 3 to 5,
        // then nothing, and the remainder is empty.
        const std::uint64_t end = std::min<std::uint64_t>(wanted, all.size());
        result.run_texts.push_back(utf16_to_utf8(all.subspan(cursor, end - cursor)));
        cursor = end;
    }
    if (cursor < all.size()) result.remainder = utf16_to_utf8(all.subspan(cursor));
    return result;
}

std::string story_heading(std::size_t number, std::size_t count, const std::optional<std::uint32_t>& id) {
    std::string heading = "Story " + std::to_string(number) + " of " + std::to_string(count);
    if (id) {
        // Eight characters hold the largest uint32_t in hexadecimal, FFFFFFFF.
        char digits[8];
        const auto end = std::to_chars(digits, digits + sizeof digits, *id, 16).ptr;
        // to_chars writes lower-case digits, so a-f are raised to A-F.
        std::transform(digits, end, digits, [](char c) { return c >= 'a' && c <= 'f' ? static_cast<char>(c - 'a' + 'A') : c; });
        heading += " (id 0x";
        heading.append(digits, end);
        heading += ")";
    }
    return heading;
}

}  // namespace tw
