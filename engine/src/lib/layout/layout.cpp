// The layout assembly. Every question it asks of the publication ("which picture has record n", "which story has
// id i", "is picture n a fill") is answered from an index built once, so a damaged file with tens of thousands of
// frames and pictures costs n log n rather than n squared; each story is split into paragraphs once, however many
// frames show it, and each picture is prepared once, however many frames draw it.

#include "lib/layout/layout.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "common/text_format.h"
#include "lib/layout/layout_texts.h"
#include "lib/rtf/rtf.h"
#include "pdf/pdf.h"
#include "rasterimage/rasterimage.h"

namespace tw {

namespace {

namespace texts = layout_texts;

constexpr double kEmuPerInch = 914400.0;
constexpr double kPointsPerInch = 72.0;
constexpr double kA4Width = 595.28;
constexpr double kA4Height = 841.89;
constexpr double kMinItemSize = 1.0;
constexpr std::uint64_t kMaxPageSlots = 4096;

double emu_to_points(std::int32_t emu) { return static_cast<double>(emu) / kEmuPerInch * kPointsPerInch; }

struct PageSize {
    double width = kA4Width;
    double height = kA4Height;
};

// The stored size is a signed number. A damaged file's zero or negative width or height would make a page that no
// viewer can show, so such a size counts as absent, like a missing one: the page is A4.
PageSize page_size(const ParsedPublication& publication) {
    if (!publication.page_width_emu || !publication.page_height_emu) return {};
    const auto width = static_cast<std::int32_t>(*publication.page_width_emu);
    const auto height = static_cast<std::int32_t>(*publication.page_height_emu);
    if (width <= 0 || height <= 0) return {};
    return {emu_to_points(width), emu_to_points(height)};
}

// One slot per page of the document, at least one and never more than the cap.
std::uint64_t page_slot_count(const ParsedPublication& publication) {
    const auto pages = static_cast<std::uint64_t>(std::count_if(
        publication.page_structures.begin(), publication.page_structures.end(), is_document_page));
    return std::clamp<std::uint64_t>(pages, 1, kMaxPageSlots);
}

// b - a as the file's 32-bit arithmetic has it: a damaged rectangle wraps rather than overflowing.
std::int32_t wrapping_difference(std::int32_t b, std::int32_t a) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(b) - static_cast<std::uint32_t>(a));
}

struct PlacedItem {
    const PlacedFrame* frame = nullptr;
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

// The frame's rectangle in points, at least one point wide and high.
PlacedItem item_of(const PlacedFrame& frame) {
    const EmuRect& rect = *frame.rect;
    PlacedItem item;
    item.frame = &frame;
    item.x = emu_to_points(rect.left);
    item.y = emu_to_points(rect.top);
    item.width = std::max(emu_to_points(wrapping_difference(rect.right, rect.left)), kMinItemSize);
    item.height = std::max(emu_to_points(wrapping_difference(rect.bottom, rect.top)), kMinItemSize);
    return item;
}

// Where the positioned frames went: onto a page slot, outside the page, or beyond the last slot.
struct Placement {
    std::vector<std::vector<PlacedItem>> slots;  // placed items of each slot, in frame order
    std::vector<std::uint64_t> registered;       // frames registered to each slot, placed or not
    std::vector<std::string> off_page_notes;
    std::unordered_set<std::uint64_t> off_page_pictures;
    std::unordered_set<std::uint64_t> beyond_pages_pictures;
    std::vector<std::uint64_t> shown_pictures;  // picture numbers of placed items, ascending, each once
    // Picture-store entries that placed items name but that lead to no picture, ascending, each once.
    std::vector<UnresolvedPicture> unresolved_pictures;
    bool any_placed = false;
};

Placement place_frames(const ParsedPublication& publication, PageSize page) {
    const std::uint64_t slot_count = page_slot_count(publication);
    Placement placement;
    placement.slots.resize(slot_count);
    placement.registered.resize(slot_count, 0);
    for (const PlacedFrame& frame : publication.frames) {
        if (!frame.rect) continue;
        const std::uint64_t slot = frame.page.value_or(0);
        if (!frame.beside_pages && slot >= slot_count) {
            if (frame.picture) placement.beyond_pages_pictures.insert(*frame.picture);
            continue;
        }
        if (!frame.beside_pages) ++placement.registered[slot];
        const PlacedItem item = item_of(frame);
        // A rectangle that only touches the page edge shows nothing on the page. A frame the document keeps beside
        // its pages (its scratch area) is off the pages wherever it sits.
        const bool outside = frame.beside_pages || item.x + item.width <= 0 || item.y + item.height <= 0 ||
                             item.y >= page.height || item.x >= page.width;
        if (outside) {
            placement.off_page_notes.push_back(fill_text(texts::kOffPageFrame, {frame_kind_label(frame.kind)}));
            if (frame.picture) placement.off_page_pictures.insert(*frame.picture);
            continue;
        }
        if (frame.picture) placement.shown_pictures.push_back(*frame.picture);
        if (frame.unresolved_picture) placement.unresolved_pictures.push_back(*frame.unresolved_picture);
        placement.slots[slot].push_back(item);
        placement.any_placed = true;
    }
    std::sort(placement.shown_pictures.begin(), placement.shown_pictures.end());
    placement.shown_pictures.erase(std::unique(placement.shown_pictures.begin(), placement.shown_pictures.end()),
                                   placement.shown_pictures.end());
    auto& unresolved = placement.unresolved_pictures;
    std::sort(unresolved.begin(), unresolved.end(), [](const auto& a, const auto& b) { return a.entry < b.entry; });
    unresolved.erase(std::unique(unresolved.begin(), unresolved.end(),
                                 [](const auto& a, const auto& b) { return a.entry == b.entry; }),
                     unresolved.end());
    return placement;
}

// The position in `items` of the first entry with each record number.
template <typename T>
std::unordered_map<std::uint64_t, std::size_t> first_by_record(const std::vector<T>& items) {
    std::unordered_map<std::uint64_t, std::size_t> index;
    index.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) index.emplace(items[i].record, i);
    return index;
}

std::string_view gap_reason(PictureGap gap) {
    switch (gap) {
        case PictureGap::DeletedEntry: return texts::kDeletedEntryReason;
        case PictureGap::NoSuchEntry: return texts::kNoSuchEntryReason;
        case PictureGap::NoRecordAtOffset: return texts::kNoRecordAtOffsetReason;
    }
    return texts::kNoSuchEntryReason;
}

void count_drawn(std::vector<PictureTally>& tally, std::string_view label) {
    auto it = std::find_if(tally.begin(), tally.end(), [&](const PictureTally& t) { return t.label == label; });
    if (it == tally.end()) {
        tally.push_back(PictureTally{std::string(label), 1});
    } else {
        ++it->count;
    }
}

class Assembler {
public:
    Assembler(const ParsedPublication& publication, std::string_view version_name)
        : publication_(publication),
          picture_by_record_(first_by_record(publication.pictures)),
          failure_by_record_(first_by_record(publication.picture_failures)) {
        document_.title = std::string(version_name);
    }

    std::optional<LayoutDocument> run() {
        const PageSize page = page_size(publication_);
        placement_ = place_frames(publication_, page);
        // Without a placed item no page is made, and with no page there is no document: nothing else is needed.
        if (!placement_.any_placed) return std::nullopt;
        prepare_shown_pictures();
        note_unshown_pictures();
        flow_linked_frames();
        make_pages(page);
        document_.unplaced_notes = std::move(placement_.off_page_notes);
        document_.off_page_frames = document_.unplaced_notes.size();
        for (const PlacedFrame& frame : publication_.frames) {
            if (!frame.rect) {
                document_.unplaced_notes.push_back(
                    fill_text(texts::kFrameWithoutPosition, {frame_kind_label(frame.kind)}));
            }
        }
        return std::move(document_);
    }

private:
    // Each picture that a placed item shows, in ascending number, prepared once; the ones that cannot be drawn
    // form the first group of undrawn-picture notes.
    void prepare_shown_pictures() {
        for (const std::uint64_t n : placement_.shown_pictures) {
            if (auto found = picture_by_record_.find(n); found != picture_by_record_.end()) {
                const EmbeddedPicture& picture = publication_.pictures[found->second];
                const std::string_view label = picture_kind_label(picture.kind);
                auto prepared = prepare_pdf_image(Bytes(picture.data));
                if (prepared) {
                    count_drawn(document_.drawn_picture_tally, label);
                    image_by_picture_.emplace(n, document_.images.size());
                    document_.images.push_back(std::move(*prepared));
                } else {
                    document_.undrawn_picture_notes.push_back(
                        fill_text(texts::kRefusedPicture, {decimal(n), label, prepared.error()}));
                }
            } else if (auto failed = failure_by_record_.find(n); failed != failure_by_record_.end()) {
                document_.undrawn_picture_notes.push_back(
                    fill_text(texts::kFailedPicture, {decimal(n), publication_.picture_failures[failed->second].reason}));
            } else {
                document_.undrawn_picture_notes.push_back(
                    fill_text(texts::kFailedPicture, {decimal(n), texts::kMissingPicture}));
            }
        }
        for (const UnresolvedPicture& unresolved : placement_.unresolved_pictures) {
            document_.undrawn_picture_notes.push_back(
                fill_text(texts::kUnresolvedPicture, {decimal(unresolved.entry), gap_reason(unresolved.gap)}));
        }
        document_.undrawn_picture_frames = document_.undrawn_picture_notes.size();
    }

    // Every stored picture that no placed item shows gets a note with the one reason that explains it best. A
    // picture a placed item shows has been drawn or already has its note in the first group.
    void note_unshown_pictures() {
        std::vector<std::uint64_t> stored;
        stored.reserve(publication_.pictures.size() + publication_.picture_failures.size());
        for (const EmbeddedPicture& picture : publication_.pictures) stored.push_back(picture.record);
        for (const PictureFailure& failure : publication_.picture_failures) stored.push_back(failure.record);
        std::sort(stored.begin(), stored.end());
        stored.erase(std::unique(stored.begin(), stored.end()), stored.end());

        const std::unordered_set<std::uint64_t> fills(publication_.fill_picture_ids.begin(),
                                                      publication_.fill_picture_ids.end());
        std::unordered_set<std::uint64_t> without_position;
        for (const PlacedFrame& frame : publication_.frames) {
            if (frame.picture && !frame.rect) without_position.insert(*frame.picture);
        }

        std::uint64_t unshown = 0;
        for (const std::uint64_t n : stored) {
            if (std::binary_search(placement_.shown_pictures.begin(), placement_.shown_pictures.end(), n)) continue;
            std::string insert;
            if (auto found = picture_by_record_.find(n); found != picture_by_record_.end()) {
                const PictureKind kind = publication_.pictures[found->second].kind;
                insert = fill_text(texts::kExportedAs,
                                   {decimal(found->second + 1, 2), picture_kind_extension(kind)});
            }
            std::string_view reason = texts::kUnusedReason;
            if (fills.contains(n)) {
                reason = texts::kPatternFillReason;
                ++document_.pattern_fill_pictures;
            } else if (placement_.off_page_pictures.contains(n)) {
                reason = texts::kOffPageReason;
            } else if (placement_.beyond_pages_pictures.contains(n)) {
                reason = texts::kBeyondPagesReason;
            } else if (without_position.contains(n)) {
                reason = texts::kNoPositionReason;
            }
            document_.undrawn_picture_notes.push_back(fill_text(texts::kUnshownPicture, {decimal(n), insert, reason}));
            ++unshown;
        }
        document_.unshown_pictures = unshown;
    }

    // The paragraphs of the story a text frame shows, split once per story and shared by every frame showing it.
    std::shared_ptr<const std::vector<std::string>> story_lines(const PlacedFrame& frame) {
        if (!frame.textbox) return nullptr;
        if (!stories_indexed_) {
            stories_indexed_ = true;
            for (std::size_t i = 0; i < publication_.stories.size(); ++i) {
                if (publication_.stories[i].id) story_by_id_.emplace(*publication_.stories[i].id, i);
            }
            lines_by_story_.resize(publication_.stories.size());
        }
        auto found = story_by_id_.find(*frame.textbox);
        if (found == story_by_id_.end()) return nullptr;
        auto& lines = lines_by_story_[found->second];
        if (!lines) {
            lines = std::make_shared<const std::vector<std::string>>(
                split_paragraphs(publication_.stories[found->second].text));
        }
        return lines;
    }

    // A story flows through its chain of linked frames: each frame shows as many lines as fit and the next continues
    // at the first character not yet shown. The file does not store where each frame's text begins, so this is
    // measured with the frames' own sizes. A chain whose positions are missing, repeated or not 0 to n - 1 is not
    // trusted, and each of its frames shows its story from the start. A frame without a rectangle cannot be
    // measured: it keeps its place and the next frame continues where the previous one stopped.
    void flow_linked_frames() {
        std::unordered_map<std::uint32_t, std::vector<const PlacedFrame*>> chains;
        for (const PlacedFrame& frame : publication_.frames) {
            if (frame.kind == FrameKind::TextFrame && frame.textbox) chains[*frame.textbox].push_back(&frame);
        }
        for (auto& [story, frames] : chains) {
            if (frames.size() < 2 || !is_whole_chain(frames)) continue;
            std::sort(frames.begin(), frames.end(),
                      [](const PlacedFrame* a, const PlacedFrame* b) { return *a->chain_position < *b->chain_position; });
            const auto lines = story_lines(*frames.front());
            if (!lines) continue;
            TextPosition at;
            for (const PlacedFrame* frame : frames) {
                chain_starts_.emplace(frame, at);
                if (!frame->rect) continue;
                const PlacedItem item = item_of(*frame);
                at = text_frame_end(*lines, at, item.width, item.height);
            }
        }
    }

    static bool is_whole_chain(const std::vector<const PlacedFrame*>& frames) {
        std::vector<bool> seen(frames.size(), false);
        for (const PlacedFrame* frame : frames) {
            if (!frame->chain_position || *frame->chain_position >= frames.size()) return false;
            if (seen[*frame->chain_position]) return false;
            seen[*frame->chain_position] = true;
        }
        return true;
    }

    // The part of its picture a frame shows, unless the crops of a side pair leave nothing of it.
    static std::optional<layout::Crop> crop_of(const PlacedFrame& frame) {
        if (!frame.crop) return std::nullopt;
        constexpr double kFixedOne = 65536.0;
        const layout::Crop crop{frame.crop->left / kFixedOne, frame.crop->top / kFixedOne,
                                frame.crop->right / kFixedOne, frame.crop->bottom / kFixedOne};
        if (crop.left + crop.right >= 1 || crop.top + crop.bottom >= 1) return std::nullopt;
        if (crop == layout::Crop{}) return std::nullopt;
        return crop;
    }

    LayoutContent content_of(const PlacedFrame& frame) {
        switch (frame.kind) {
            case FrameKind::TextFrame: {
                layout::TextFrame text{story_lines(frame), {}};
                if (const auto start = chain_starts_.find(&frame); start != chain_starts_.end()) {
                    text.start = start->second;
                }
                return text;
            }
            case FrameKind::Table: return layout::TableRegion{};
            case FrameKind::Picture: {
                layout::Picture picture;
                if (frame.picture) {
                    if (auto found = image_by_picture_.find(*frame.picture); found != image_by_picture_.end()) {
                        picture.image = found->second;
                    }
                }
                picture.crop = crop_of(frame);
                return picture;
            }
            case FrameKind::Shape: break;
        }
        ++document_.undecoded_frames;
        return layout::Undecoded{std::string(texts::kUndecodedCaption)};
    }

    void make_pages(PageSize page) {
        for (std::size_t slot = 0; slot < placement_.slots.size(); ++slot) {
            const std::vector<PlacedItem>& placed = placement_.slots[slot];
            if (placed.empty()) {
                if (placement_.registered[slot] != 0) ++document_.undrawable_page_structures;
                continue;
            }
            LayoutPage layout_page;
            layout_page.items.reserve(placed.size());
            for (const PlacedItem& item : placed) {
                layout_page.items.push_back(
                    LayoutItem{content_of(*item.frame), item.x, item.y, item.width, item.height});
            }
            layout_page.foot_note = std::string(texts::kFootNote);
            layout_page.width = page.width;
            layout_page.height = page.height;
            document_.pages.push_back(std::move(layout_page));
        }
    }

    const ParsedPublication& publication_;
    const std::unordered_map<std::uint64_t, std::size_t> picture_by_record_;
    const std::unordered_map<std::uint64_t, std::size_t> failure_by_record_;
    std::unordered_map<std::uint64_t, std::size_t> image_by_picture_;
    std::unordered_map<std::uint32_t, std::size_t> story_by_id_;
    std::vector<std::shared_ptr<const std::vector<std::string>>> lines_by_story_;
    bool stories_indexed_ = false;
    std::unordered_map<const PlacedFrame*, TextPosition> chain_starts_;
    Placement placement_;
    LayoutDocument document_;
};

}  // namespace

std::optional<LayoutDocument> assemble_layout(const ParsedPublication& publication, std::string_view version_name) {
    return Assembler(publication, version_name).run();
}

}  // namespace tw
