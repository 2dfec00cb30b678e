#pragma once
// The text that each formatting run of a story covers. Run lengths count UTF-16 units; a run that reaches past
// the text is cut at its end. Whatever the runs leave uncovered at the end of the text (a truncated run table)
// is the remainder, which the writers keep as unstyled text rather than lose it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "mspub/model/model.h"

namespace tw {

struct StoryRunTexts {
    std::vector<std::string> run_texts;  // one per run of the story, in order (UTF-8)
    std::string remainder;               // the text after the last run's end, empty when the runs cover it all
};

// Unpaired surrogates in the covered units become U+FFFD.
StoryRunTexts slice_story_runs(const Story& story);

// "Story {number} of {count}", then " (id 0x{id})" in upper-case hexadecimal when the story has an id: the
// heading the RTF and the DOCX give every story.
std::string story_heading(std::size_t number, std::size_t count, const std::optional<std::uint32_t>& id);

}  // namespace tw
