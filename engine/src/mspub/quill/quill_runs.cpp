#include "mspub/quill/quill_runs.h"

#include <algorithm>
#include <numeric>

namespace tw {

namespace {

constexpr std::uint8_t kFlagBold = 0x01;
constexpr std::uint8_t kFlagItalic = 0x02;
constexpr std::uint8_t kFlagUnderline = 0x04;
constexpr std::uint8_t kFlagColour = 0x08;
constexpr std::uint8_t kFlagSize = 0x10;
constexpr std::uint8_t kFlagFont = 0x20;

std::uint64_t span_end(std::uint32_t start, std::uint32_t length) {
    return std::uint64_t{start} + std::uint64_t{length};
}

// Answers "which alignment does the first PLNT record (in table order) holding this position give?". Every
// record endpoint becomes a boundary; between two neighbouring boundaries the answer cannot change, so each
// elementary segment is painted once, by the first record that covers it, and a query is one binary search.
class AlignmentMap {
public:
    explicit AlignmentMap(std::span<const PlntRun> records) {
        for (const PlntRun& r : records) {
            if (r.length == 0) continue;
            bounds_.push_back(r.start);
            bounds_.push_back(span_end(r.start, r.length));
        }
        std::sort(bounds_.begin(), bounds_.end());
        bounds_.erase(std::unique(bounds_.begin(), bounds_.end()), bounds_.end());
        const std::size_t segments = bounds_.empty() ? 0 : bounds_.size() - 1;
        value_.assign(segments, kAlignNone);
        // next_unpainted_[j] leads (through path halving) to the first unpainted segment at or after j.
        next_unpainted_.resize(segments + 1);
        std::iota(next_unpainted_.begin(), next_unpainted_.end(), std::size_t{0});
        for (const PlntRun& r : records) {
            if (r.length == 0) continue;
            std::size_t j = index_of(r.start);
            const std::size_t stop = index_of(span_end(r.start, r.length));
            for (j = first_unpainted(j); j < stop; j = first_unpainted(j + 1)) {
                value_[j] = r.alignment;
                next_unpainted_[j] = j + 1;
            }
        }
    }

    std::uint8_t at(std::uint64_t position) const {
        const auto it = std::upper_bound(bounds_.begin(), bounds_.end(), position);
        if (it == bounds_.begin()) return kAlignNone;
        const std::size_t j = static_cast<std::size_t>(it - bounds_.begin()) - 1;
        return j < value_.size() ? value_[j] : kAlignNone;
    }

private:
    std::size_t index_of(std::uint64_t bound) const {
        return static_cast<std::size_t>(std::lower_bound(bounds_.begin(), bounds_.end(), bound) - bounds_.begin());
    }

    std::size_t first_unpainted(std::size_t j) {
        while (next_unpainted_[j] != j) {
            next_unpainted_[j] = next_unpainted_[next_unpainted_[j]];
            j = next_unpainted_[j];
        }
        return j;
    }

    std::vector<std::uint64_t> bounds_;
    std::vector<std::uint8_t> value_;
    std::vector<std::size_t> next_unpainted_;
};

// The stories a record overlaps, as a range of positions in the list of non-empty spans.
struct Overlap {
    std::size_t first = 0;
    std::size_t last = 0;  // one past
};

}  // namespace

TextRun make_text_run(const TxbtRun& record, std::uint64_t length,
                      std::span<const std::optional<std::string>> font_slots) {
    TextRun run;
    run.length = length;
    run.bold = (record.flags & kFlagBold) != 0;
    run.italic = (record.flags & kFlagItalic) != 0;
    run.underline = (record.flags & kFlagUnderline) != 0;
    if ((record.flags & kFlagColour) != 0) run.colour = record.colour;
    if ((record.flags & kFlagSize) != 0 && record.size_half_points != 0) {
        run.size_pt = static_cast<float>(record.size_half_points) * 0.5f;
    }
    if ((record.flags & kFlagFont) != 0) {
        run.font = record.font;
        // The name comes from the table position the index was stored against, so a font record whose name
        // was dropped from the list cannot shift later runs onto the wrong font.
        if (record.font < font_slots.size()) run.font_name = font_slots[record.font];
    }
    return run;
}

StoryRuns build_story_runs(std::span<const StorySpan> spans, std::span<const TxbtRun> txbt,
                           std::span<const PlntRun> plnt, std::span<const std::optional<std::string>> font_slots,
                           std::uint64_t max_runs) {
    StoryRuns result;
    result.per_story.resize(spans.size());
    if (txbt.empty() || spans.empty()) return result;

    // Empty stories can hold no run; the rest have strictly ordered, disjoint spans.
    std::vector<std::size_t> story_of;
    std::vector<std::uint64_t> starts;
    std::vector<std::uint64_t> ends;
    for (std::size_t i = 0; i < spans.size(); ++i) {
        if (spans[i].end <= spans[i].start) continue;
        story_of.push_back(i);
        starts.push_back(spans[i].start);
        ends.push_back(spans[i].end);
    }
    const std::size_t live = story_of.size();
    if (live == 0) return result;

    // First pass: which stories each record overlaps, and how many runs each story gets (a difference array,
    // so a record that spans many stories costs O(1) here).
    std::vector<Overlap> overlaps(txbt.size());
    std::vector<std::int64_t> delta(live + 1, 0);
    for (std::size_t r = 0; r < txbt.size(); ++r) {
        const std::uint64_t s = txbt[r].start;
        const std::uint64_t e = span_end(txbt[r].start, txbt[r].length);
        if (e <= s) continue;
        const auto first = std::upper_bound(ends.begin(), ends.end(), s) - ends.begin();
        const auto last = std::lower_bound(starts.begin(), starts.end(), e) - starts.begin();
        if (first >= last) continue;
        overlaps[r] = Overlap{static_cast<std::size_t>(first), static_cast<std::size_t>(last)};
        ++delta[static_cast<std::size_t>(first)];
        --delta[static_cast<std::size_t>(last)];
    }

    // Runs are kept in story order up to the cap: every story before `cut` keeps all of its runs, story `cut`
    // keeps the first `cut_keep` of them (in record order), the stories after it keep none.
    std::vector<std::uint64_t> count(live, 0);
    std::size_t cut = live;
    std::uint64_t cut_keep = 0;
    std::uint64_t total = 0;
    std::int64_t running = 0;
    for (std::size_t k = 0; k < live; ++k) {
        running += delta[k];
        count[k] = static_cast<std::uint64_t>(running);
        if (cut == live && total + count[k] > max_runs) {
            cut = k;
            cut_keep = max_runs - total;
            result.capped = true;
        }
        if (cut == live) total += count[k];
    }
    for (std::size_t k = 0; k < cut; ++k) result.per_story[story_of[k]].reserve(static_cast<std::size_t>(count[k]));
    if (cut < live) result.per_story[story_of[cut]].reserve(static_cast<std::size_t>(cut_keep));

    // Second pass, in record order, so each story's runs come out in record order.
    const AlignmentMap alignment(plnt);
    std::uint64_t kept_at_cut = 0;
    for (std::size_t r = 0; r < txbt.size(); ++r) {
        const Overlap o = overlaps[r];
        const std::size_t last = std::min(o.last, cut == live ? live : cut + 1);
        const std::uint64_t s = txbt[r].start;
        const std::uint64_t e = span_end(txbt[r].start, txbt[r].length);
        for (std::size_t k = o.first; k < last; ++k) {
            if (k == cut) {
                if (kept_at_cut == cut_keep) break;
                ++kept_at_cut;
            }
            const std::uint64_t clipped_start = std::max(s, starts[k]);
            const std::uint64_t clipped_end = std::min(e, ends[k]);
            TextRun run = make_text_run(txbt[r], clipped_end - clipped_start, font_slots);
            run.alignment = alignment.at(clipped_start);
            result.per_story[story_of[k]].push_back(std::move(run));
        }
    }
    return result;
}

}  // namespace tw
