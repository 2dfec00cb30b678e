#pragma once
// What the notes and the plain-text flow read of an assembled page layout: the number of pages, the pictures
// drawn into it by kind, and the six counts of what it could not draw. The layout writer fills one of these
// when it has rebuilt at least one page; without a rebuilt page there is none, and the readers say so.

#include <cstdint>
#include <string>
#include <vector>

namespace tw {

// One kind of drawn picture: its report label and how many pictures of that kind were drawn.
struct PictureTally {
    std::string label;
    std::uint64_t count = 0;

    bool operator==(const PictureTally&) const = default;
};

struct LayoutSummary {
    std::uint64_t pages = 0;
    std::vector<PictureTally> drawn_picture_tally;  // labels in order of first appearance
    std::uint64_t undrawable_page_structures = 0;   // page slots with frames registered but nothing drawable
    std::uint64_t undrawn_picture_frames = 0;       // frames on a page whose picture could not be drawn
    std::uint64_t unshown_pictures = 0;             // stored pictures that no drawn frame shows
    std::uint64_t pattern_fill_pictures = 0;        // of those, the ones used as a shape's pattern fill
    std::uint64_t off_page_frames = 0;              // frames in the off-page workspace
    std::uint64_t undecoded_frames = 0;             // frames drawn as a captioned outline

    bool operator==(const LayoutSummary&) const = default;
};

}  // namespace tw
