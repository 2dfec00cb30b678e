#pragma once
// Frame placement: picks the drawing of the drawing stream that best matches the layout directory and turns its
// shapes into page-relative frames, which replace the frames the layout trailer made from its item chunks when
// at least one of them has a rectangle. Also records which pictures that drawing uses as shape fills.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/byte_reader.h"
#include "mspub/escher/escher.h"
#include "mspub/layout/layout.h"
#include "mspub/pictures/pictures.h"
#include "mspub/model/model.h"

namespace tw {

// What the whole-document parse calls with the bytes of Escher/EscherStm: reads the drawings one at a time,
// keeping only the best candidate so far (never the whole list), then places it as place_frames does. Reads
// page_width_emu, page_height_emu, shape_item_count and page_structures of `pub`; writes fill_picture_ids and,
// when frames are placed, frames and unpositioned_shape_count; appends to `warnings`. Returns the number of
// placed frames that carry a rectangle (0 when it placed none; the caller then reports the stream itself).
// Frames and fills name their pictures as the shapes do, by picture-store entry, until resolve_pictures.
std::uint64_t place_drawing_stream(ParsedPublication& pub, Bytes escher_stm, const LayoutLinks& links,
                                   std::vector<std::string>& warnings);

// The same placement over drawings already listed (each a non-empty list of shapes, in stream order).
std::uint64_t place_frames(ParsedPublication& pub, const std::vector<Drawing>& drawings, const LayoutLinks& links,
                           std::vector<std::string>& warnings);

// Turns the picture-store entries that frames and fills name into picture record numbers: entry k leads to the
// offset it stores, and that to the record starting there. A frame whose entry is empty, missing, or points where
// no record starts keeps no picture and says why; such a fill is dropped. Without a picture store the entries are
// taken to be the record numbers themselves, as they are in files whose store never lost a picture.
void resolve_pictures(ParsedPublication& pub, const std::optional<std::vector<PictureStoreEntry>>& store,
                      std::span<const PictureRecordStart> record_starts);

// The index of the drawing to place: the most non-group shapes with an anchor; at equal count one whose
// non-group shapes number exactly shape_item_count (when that is not 0); at a full tie the later one.
// Nothing when there are no drawings.
std::optional<std::size_t> choose_drawing(const std::vector<Drawing>& drawings, std::uint64_t shape_item_count);

// Applies the rule of choose_drawing to drawings offered one at a time, keeping only the current best.
class DrawingChooser {
public:
    explicit DrawingChooser(std::uint64_t shape_item_count) : shape_item_count_(shape_item_count) {}
    void offer(Drawing&& drawing);
    std::uint64_t offered() const { return offered_; }
    // The best drawing so far; nothing before the first offer.
    const Drawing* best() const { return offered_ == 0 ? nullptr : &best_; }

private:
    std::uint64_t shape_item_count_;
    std::uint64_t offered_ = 0;
    std::uint64_t best_anchored_ = 0;
    bool best_matches_census_ = false;
    Drawing best_;
};

// The shape-id lists of the page structures that are not master pages, in order: page index i is the i-th.
// The views point into `pages`.
std::vector<std::span<const std::uint32_t>> page_shape_lists(const std::vector<PageStructure>& pages);

// The fill picture of every non-group shape that has one, in shape order (duplicates kept).
std::vector<std::uint64_t> collect_fill_picture_ids(const Drawing& drawing);

}  // namespace tw
