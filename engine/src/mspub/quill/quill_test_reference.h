#pragma once
// Test code only: the format runs computed the direct way, every story against every record, with the first
// paragraph record (in table order) that holds a run's first character giving its alignment. The reader's
// sweep must give exactly these runs.

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "mspub/model/model.h"
#include "mspub/quill/quill_runs.h"
#include "mspub/quill/quill_tables.h"

namespace tw::test {

inline TextRun reference_run(const TxbtRun& r, std::uint64_t length,
                             const std::vector<std::optional<std::string>>& slots) {
    TextRun run;
    run.length = length;
    run.bold = r.flags & 1;
    run.italic = r.flags & 2;
    run.underline = r.flags & 4;
    if (r.flags & 8) run.colour = r.colour;
    if ((r.flags & 16) && r.size_half_points != 0) run.size_pt = r.size_half_points / 2.0f;
    if (r.flags & 32) {
        run.font = r.font;
        if (r.font < slots.size()) run.font_name = slots[r.font];
    }
    return run;
}

// `plnt` may hold records with alignments of 4 and more; they are passed over here.
inline std::vector<std::vector<TextRun>> reference_runs(const std::vector<StorySpan>& spans,
                                                        const std::vector<TxbtRun>& txbt,
                                                        const std::vector<PlntRun>& plnt,
                                                        const std::vector<std::optional<std::string>>& slots) {
    std::vector<std::vector<TextRun>> out(spans.size());
    for (std::size_t i = 0; i < spans.size(); ++i) {
        for (const TxbtRun& r : txbt) {
            const std::uint64_t s = std::max<std::uint64_t>(r.start, spans[i].start);
            const std::uint64_t e = std::min<std::uint64_t>(std::uint64_t{r.start} + r.length, spans[i].end);
            if (s >= e) continue;
            TextRun run = reference_run(r, e - s, slots);
            for (const PlntRun& p : plnt) {
                if (p.alignment < 4 && p.start <= s && s < std::uint64_t{p.start} + p.length) {
                    run.alignment = p.alignment;
                    break;
                }
            }
            out[i].push_back(run);
        }
    }
    return out;
}

}  // namespace tw::test
