/*
 * Chooses one drawing from the drawing stream and turns its shapes into page-relative frames on
 * the publication. score counts a drawing's anchored non-group shapes and whether its non-group
 * count equals the publication's shape-item census, and replaces settles which of two scores wins.
 * choose_drawing applies this to a list and DrawingChooser to drawings offered one by one, so both
 * paths pick the same drawing. place_chosen then records the drawing's fill pictures, moves each
 * anchor from the centre origin to the page's top-left corner, finds each frame's page through the
 * page structures and enclosing groups, and appends warnings. It replaces pub.frames only when at
 * least one frame has a rectangle.
 */
#include "mspub/frames/frames.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace tw {

namespace {

// These warnings are appended in the order place_chosen reaches them. frames_test.cpp repeats the
// texts word for word, so a change of wording here must be made there too.
constexpr std::string_view kPageSizeUnknownWarning =
    "Shape frame rectangles were decoded, but the document's page size was not, so they could not be converted to "
    "page positions; shapes are listed rather than placed.";
constexpr std::string_view kOnePageWarning =
    "This file's page structures list no shapes we could match, so every recovered frame is shown on one page "
    "rather than split across pages.";
// Preceded by the number of drawings that were not placed.
constexpr std::string_view kFurtherDrawingsWarning =
    " further drawing(s) (master pages and the off-page work area) were found and counted; their artwork is not "
    "redrawn in the PDF.";

// anchored counts only non-group shapes that have an anchor. matches_census is true only for a
// non-zero census equal to the number of non-group shapes, anchored or not.
struct DrawingScore {
    std::uint64_t anchored = 0;
    bool matches_census = false;
};

// Groups are left out of both counts, so a drawing of only groups scores 0 anchored and never
// matches a census. For example, {anchored, anchored, anchored, unanchored} with census 4 scores 3
// anchored and a match.
DrawingScore score(const Drawing& drawing, std::uint64_t shape_item_count) {
    DrawingScore s;
    std::uint64_t non_group = 0;
    for (const DrawingShape& shape : drawing) {
        if (shape.is_group) continue;
        ++non_group;
        if (shape.anchor) ++s.anchored;
    }
    s.matches_census = shape_item_count != 0 && non_group == shape_item_count;
    return s;
}

// A later drawing replaces the best so far unless it has fewer anchored shapes, or as many but only the best
// matches the census.
bool replaces(const DrawingScore& later, const DrawingScore& best) {
    // More anchored shapes always wins: 4 anchored beats 3 anchored with a census match. At equal
    // counts the later drawing wins unless only the best matches, so a full tie goes to the later
    // drawing.
    if (later.anchored != best.anchored) return later.anchored > best.anchored;
    return later.matches_census || !best.matches_census;
}

// The largest 64-bit value has 20 digits, so the 24-byte buffer always holds the result and the
// error code is not needed.
std::string count_text(std::uint64_t n) {
    char buf[24];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, n);
    (void)ec;
    return std::string(buf, end);
}

// The sum is taken in 64 bits, where it cannot overflow. Because `by` is unsigned the sum is never
// below `v`, so only the top needs clamping. For example, 2147000000 + 1000000 = 2148000000
// becomes 2147483647.
std::int32_t shift_saturating(std::int32_t v, std::uint32_t by) {
    const std::int64_t sum = std::int64_t{v} + by;
    return static_cast<std::int32_t>(std::min<std::int64_t>(sum, std::numeric_limits<std::int32_t>::max()));
}

// Where the page structures put each shape id: the first of the document's pages listing it, or beside the pages.
struct ShapeHomes {
    // The value is an index into page_shape_lists, which counts only the pages is_document_page
    // accepts, not every page structure.
    std::unordered_map<std::uint32_t, std::uint64_t> first_page;
    // Filled from every structure flagged beside_pages. find_home checks first_page before this
    // set, so an id that a page also lists goes to that page.
    std::unordered_set<std::uint32_t> beside_pages;
};

// try_emplace keeps the earliest page for an id listed more than once: with lists {1}, {2, 5},
// {5}, id 5 maps to index 1. The spans are used only inside this call, while `pages` is unchanged.
ShapeHomes shape_homes(const std::vector<PageStructure>& pages) {
    ShapeHomes homes;
    const auto lists = page_shape_lists(pages);
    for (std::uint64_t page = 0; page < lists.size(); ++page) {
        for (std::uint32_t id : lists[page]) homes.first_page.try_emplace(id, page);
    }
    for (const PageStructure& structure : pages) {
        if (structure.beside_pages) homes.beside_pages.insert(structure.shape_ids.begin(), structure.shape_ids.end());
    }
    return homes;
}

// Pages list the top-level shapes; the members of a group are found through the group. A shape whose id no page
// lists takes the home of its nearest enclosing group whose id one does.
void find_home(PlacedFrame& frame, const Drawing& drawing, std::size_t index, const ShapeHomes& homes) {
    // The climb starts at the frame's own shape and takes at most kMaxDrawingDepth + 1 steps. It
    // also stops when an index falls outside the drawing, so a bad group index leaves the frame
    // without a home instead of reading past the end.
    std::optional<std::size_t> at = index;
    for (std::uint32_t step = 0; at && *at < drawing.size() && step <= kMaxDrawingDepth; ++step) {
        const DrawingShape& shape = drawing[*at];
        if (shape.client_id) {
            if (const auto it = homes.first_page.find(*shape.client_id); it != homes.first_page.end()) {
                frame.page = it->second;
                return;
            }
            if (homes.beside_pages.contains(*shape.client_id)) {
                frame.beside_pages = true;
                return;
            }
        }
        // A group's own shape always comes before its members, so the climb cannot go round in a circle.
        if (shape.group && *shape.group >= *at) return;
        // A shape with no group ends the loop, and the frame keeps neither a page nor
        // beside_pages.
        at = shape.group;
    }
}

// A text box wins over a picture: a shape with both becomes a TextFrame, though place_chosen still
// copies its picture id.
FrameKind kind_of(const DrawingShape& shape) {
    if (shape.textbox_id) return FrameKind::TextFrame;
    if (shape.picture_id) return FrameKind::Picture;
    return FrameKind::Shape;
}

std::uint64_t place_chosen(ParsedPublication& pub, const Drawing& chosen, std::uint64_t drawing_count,
                           const LayoutLinks& links, std::vector<std::string>& warnings) {
    // Fills are recorded before the page-size check, so they replace the layout's list even when
    // no frame is placed. Sorting and removing duplicates turns {8, 2, 8} into {2, 8}.
    std::vector<std::uint64_t> fills = collect_fill_picture_ids(chosen);
    std::sort(fills.begin(), fills.end());
    fills.erase(std::unique(fills.begin(), fills.end()), fills.end());
    pub.fill_picture_ids = std::move(fills);

    // Without a page size, pub.frames and unpositioned_shape_count stay as the layout trailer left
    // them, and no further-drawings warning is added.
    if (!pub.page_width_emu || !pub.page_height_emu) {
        warnings.emplace_back(kPageSizeUnknownWarning);
        return 0;
    }
    // Anchors are measured from the page centre, and integer halving rounds down: a page 3 wide
    // shifts by 1, so anchor left 0 becomes 1.
    const std::uint32_t half_width = *pub.page_width_emu / 2;
    const std::uint32_t half_height = *pub.page_height_emu / 2;

    const ShapeHomes homes = shape_homes(pub.page_structures);
    std::vector<PlacedFrame> frames;
    std::uint64_t with_rect = 0;
    bool any_home = false;
    // Frames keep the shape order. The shape index is passed on so find_home can climb from this
    // shape through its groups.
    for (std::size_t index = 0; index < chosen.size(); ++index) {
        const DrawingShape& shape = chosen[index];
        // Neither a group nor the page's background is a frame of its own.
        if (shape.is_group || shape.is_background) continue;
        PlacedFrame frame;
        // A shape without an anchor still becomes a frame; it is counted as unpositioned further
        // down.
        if (shape.anchor) {
            frame.rect = EmuRect{shift_saturating(shape.anchor->left, half_width),
                                 shift_saturating(shape.anchor->top, half_height),
                                 shift_saturating(shape.anchor->right, half_width),
                                 shift_saturating(shape.anchor->bottom, half_height)};
            ++with_rect;
        }
        frame.kind = kind_of(shape);
        find_home(frame, chosen, index, homes);
        // A frame with beside_pages counts as having a home, so the one-page fallback below does
        // not move it onto page 0.
        any_home = any_home || frame.page || frame.beside_pages;
        // Only picture shapes carry their crop; a plain shape's crop is dropped.
        if (shape.picture_id) {
            frame.picture = *shape.picture_id;
            frame.crop = shape.crop;
        }
        frame.textbox = shape.textbox_id;
        // Chain positions are keyed by client id and given only to text frames; other kinds never
        // get one.
        if (frame.kind == FrameKind::TextFrame && shape.client_id) {
            if (const auto it = links.chain_positions.find(*shape.client_id); it != links.chain_positions.end()) {
                frame.chain_position = it->second;
            }
        }
        frames.push_back(frame);
    }
    // With no rectangle at all, nothing more is written: the layout's frames, the unpositioned
    // count and the warnings stay as they were.
    if (with_rect == 0) return 0;

    if (!any_home) {
        for (PlacedFrame& frame : frames) frame.page = 0;
        warnings.emplace_back(kOnePageWarning);
    }
    // Frames without a rectangle; with_rect never exceeds frames.size(), so this cannot wrap.
    pub.unpositioned_shape_count = frames.size() - with_rect;
    pub.frames = std::move(frames);
    // drawing_count includes the chosen drawing, so two drawings give "1 further drawing(s)". This
    // warning comes after the one-page warning.
    if (drawing_count > 1) warnings.push_back(count_text(drawing_count - 1) + std::string(kFurtherDrawingsWarning));
    return with_rect;
}

}  // namespace

// The first offer is always taken; after that, replaces decides. A drawing that loses is not kept.
// offered_ counts every offer, winners and losers, and place_drawing_stream passes it on as the
// drawing count.
void DrawingChooser::offer(Drawing&& drawing) {
    const DrawingScore s = score(drawing, shape_item_count_);
    if (offered_ == 0 || replaces(s, DrawingScore{best_anchored_, best_matches_census_})) {
        best_ = std::move(drawing);
        best_anchored_ = s.anchored;
        best_matches_census_ = s.matches_census;
    }
    ++offered_;
}

// Same rule as DrawingChooser::offer. The `!best` test takes the first drawing whatever its
// default-initialised rival score.
std::optional<std::size_t> choose_drawing(const std::vector<Drawing>& drawings, std::uint64_t shape_item_count) {
    std::optional<std::size_t> best;
    DrawingScore best_score;
    for (std::size_t i = 0; i < drawings.size(); ++i) {
        const DrawingScore s = score(drawings[i], shape_item_count);
        if (!best || replaces(s, best_score)) {
            best = i;
            best_score = s;
        }
    }
    return best;
}

// Each span views the shape_ids vector of a page in `pages`. It is valid only while `pages` lives
// and those vectors are neither resized nor moved.
std::vector<std::span<const std::uint32_t>> page_shape_lists(const std::vector<PageStructure>& pages) {
    std::vector<std::span<const std::uint32_t>> lists;
    for (const PageStructure& page : pages) {
        if (is_document_page(page)) lists.emplace_back(page.shape_ids);
    }
    return lists;
}

// Duplicates are kept here; place_chosen sorts them and removes them.
std::vector<std::uint64_t> collect_fill_picture_ids(const Drawing& drawing) {
    std::vector<std::uint64_t> ids;
    for (const DrawingShape& shape : drawing) {
        if (!shape.is_group && shape.fill_picture_id) ids.push_back(*shape.fill_picture_id);
    }
    return ids;
}

// The whole list's size is passed as the drawing count, so every drawing but the chosen one is
// named in the further-drawings warning.
std::uint64_t place_frames(ParsedPublication& pub, const std::vector<Drawing>& drawings, const LayoutLinks& links,
                           std::vector<std::string>& warnings) {
    const auto chosen = choose_drawing(drawings, pub.shape_item_count);
    if (!chosen) return 0;
    return place_chosen(pub, drawings[*chosen], drawings.size(), links, warnings);
}

// best() points into the chooser, which outlives the place_chosen call that reads it. offered()
// stands in for the list size used by place_frames.
std::uint64_t place_drawing_stream(ParsedPublication& pub, Bytes escher_stm, const LayoutLinks& links,
                                   std::vector<std::string>& warnings) {
    DrawingChooser chooser(pub.shape_item_count);
    scan_drawing_stream(escher_stm, [&](Drawing&& drawing) { chooser.offer(std::move(drawing)); });
    if (chooser.best() == nullptr) return 0;
    return place_chosen(pub, *chooser.best(), chooser.offered(), links, warnings);
}

}  // namespace tw
