// Shapes name their pictures by entry of the drawing group's picture store, not by record of the picture stream. A
// deleted picture keeps its entry (empty) while its record is gone, so from the first deletion on the two numberings
// part: the entry's stored offset is what leads to the right record.

#include <algorithm>
#include <unordered_map>

#include "mspub/frames/frames.h"

namespace tw {
namespace {

struct Resolved {
    std::optional<std::uint64_t> record;
    std::optional<PictureGap> gap;
};

class PictureIndex {
public:
    PictureIndex(const std::vector<PictureStoreEntry>& store, std::span<const PictureRecordStart> starts)
        : store_(store) {
        record_at_.reserve(starts.size());
        for (const PictureRecordStart& start : starts) record_at_.try_emplace(start.offset, start.record);
    }

    Resolved resolve(std::uint64_t entry) const {
        if (entry == 0 || entry > store_.size()) return {std::nullopt, PictureGap::NoSuchEntry};
        const PictureStoreEntry& stored = store_[entry - 1];
        if (stored.empty()) return {std::nullopt, PictureGap::DeletedEntry};
        const auto found = record_at_.find(stored.offset);
        if (found == record_at_.end()) return {std::nullopt, PictureGap::NoRecordAtOffset};
        return {found->second, std::nullopt};
    }

private:
    const std::vector<PictureStoreEntry>& store_;
    std::unordered_map<std::uint64_t, std::uint64_t> record_at_;
};

}  // namespace

void resolve_pictures(ParsedPublication& pub, const std::optional<std::vector<PictureStoreEntry>>& store,
                      std::span<const PictureRecordStart> record_starts) {
    if (!store) return;
    const PictureIndex index(*store, record_starts);
    for (PlacedFrame& frame : pub.frames) {
        if (!frame.picture) continue;
        const std::uint64_t entry = *frame.picture;
        const Resolved resolved = index.resolve(entry);
        frame.picture = resolved.record;
        if (resolved.gap) frame.unresolved_picture = UnresolvedPicture{entry, *resolved.gap};
    }
    std::vector<std::uint64_t> fills;
    for (const std::uint64_t entry : pub.fill_picture_ids) {
        if (const Resolved resolved = index.resolve(entry); resolved.record) fills.push_back(*resolved.record);
    }
    std::sort(fills.begin(), fills.end());
    fills.erase(std::unique(fills.begin(), fills.end()), fills.end());
    pub.fill_picture_ids = std::move(fills);
}

}  // namespace tw
