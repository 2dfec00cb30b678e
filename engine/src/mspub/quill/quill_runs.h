#pragma once
// Character-format runs of the stories. Each TXBT record is clipped to every story it overlaps; a clipped piece
// becomes a run of that story, in record order, aligned by the first PLNT record that holds its first character.
// The stories are found by binary search over their sorted spans, so the work grows with the runs produced,
// not with stories times records, and the number of runs is capped.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "mspub/model/model.h"
#include "mspub/quill/quill_tables.h"

namespace tw {

// The characters of one story, counted over all stories: [start, end). Spans come in story order and never
// overlap (each story starts where the declared lengths before it end).
struct StorySpan {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
};

inline constexpr std::uint64_t kQuillMaxRuns = 1048576;

struct StoryRuns {
    std::vector<std::vector<TextRun>> per_story;  // one list per span
    bool capped = false;                           // runs past max_runs (in story order) were dropped
};

StoryRuns build_story_runs(std::span<const StorySpan> spans, std::span<const TxbtRun> txbt,
                           std::span<const PlntRun> plnt, std::span<const std::optional<std::string>> font_slots,
                           std::uint64_t max_runs = kQuillMaxRuns);

// The run a TXBT record makes over `length` clipped characters, without its alignment.
TextRun make_text_run(const TxbtRun& record, std::uint64_t length,
                      std::span<const std::optional<std::string>> font_slots);

}  // namespace tw
