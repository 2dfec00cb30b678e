#pragma once
// The page layout of one recovered publication, as the layout PDF writer draws it: pages at their size, each
// with its items in points (top-left origin, y growing downwards), the prepared images the pages draw, and the
// notes on what could not be placed or drawn. The picture tally and the six counters are read by the integrity
// notes and the plain-text flow; the writer ignores them.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "rasterimage/rasterimage.h"

namespace tw {

// A place in a text frame's paragraphs: a paragraph, and the byte of it where the text resumes (0 for its start).
struct TextPosition {
    std::size_t paragraph = 0;
    std::size_t offset = 0;

    auto operator<=>(const TextPosition&) const = default;
};

namespace layout {

// The paragraphs of the frame's story, one line each before wrapping. Shared: every frame that shows one story
// points to the same list, so a file with many frames over one long story holds its text once. A frame of a chain
// of linked frames starts where the frame before it stopped.
struct TextFrame {
    std::shared_ptr<const std::vector<std::string>> lines;  // UTF-8; null means no lines
    TextPosition start{};

    bool operator==(const TextFrame& other) const {
        if (start != other.start) return false;
        const bool empty_a = !lines || lines->empty();
        const bool empty_b = !other.lines || other.lines->empty();
        if (empty_a || empty_b) return empty_a == empty_b;
        return *lines == *other.lines;
    }
};

// The part of a picture a frame shows: the fractions of its width (left, right) and height (top, bottom) cut away
// on each side; a negative fraction adds empty space there. They leave some of the picture in each direction.
struct Crop {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;

    bool operator==(const Crop&) const = default;
};

// A picture frame; image indexes LayoutDocument::images when the picture could be prepared.
struct Picture {
    std::optional<std::size_t> image;
    std::optional<Crop> crop{};

    bool operator==(const Picture&) const = default;
};

struct TableRegion {
    bool operator==(const TableRegion&) const = default;
};

struct Undecoded {
    std::string caption;

    bool operator==(const Undecoded&) const = default;
};

}  // namespace layout

using LayoutContent = std::variant<layout::TextFrame, layout::Picture, layout::TableRegion, layout::Undecoded>;

struct LayoutItem {
    LayoutContent content;
    double x = 0;  // points, from the page's left edge
    double y = 0;  // points, from the page's top edge
    double width = 0;
    double height = 0;

    bool operator==(const LayoutItem&) const = default;
};

struct LayoutPage {
    std::vector<LayoutItem> items;     // drawn in this order
    std::optional<std::string> foot_note;  // may hold several lines separated by line feeds
    double width = 0;                  // points
    double height = 0;

    bool operator==(const LayoutPage&) const = default;
};

// One kind of drawn picture: its report label and how many pictures of that kind were drawn.
struct PictureTally {
    std::string label;
    std::uint64_t count = 0;

    bool operator==(const PictureTally&) const = default;
};

struct LayoutDocument {
    std::string title;
    std::vector<LayoutPage> pages;
    std::vector<std::string> unplaced_notes;         // items that could not be placed on a page
    std::vector<std::string> undrawn_picture_notes;  // pictures found but not drawn
    std::vector<PdfImage> images;                    // what Picture items index
    std::vector<PictureTally> drawn_picture_tally;   // labels in order of first appearance
    std::uint64_t undrawn_picture_frames = 0;        // frames on a page whose picture could not be drawn
    std::uint64_t unshown_pictures = 0;              // stored pictures that no drawn frame shows
    std::uint64_t pattern_fill_pictures = 0;         // of those, the ones used as a shape's pattern fill
    std::uint64_t off_page_frames = 0;               // frames in the off-page workspace
    std::uint64_t undrawable_page_structures = 0;    // page slots with frames registered but nothing drawable
    std::uint64_t undecoded_frames = 0;              // frames drawn as a captioned outline

    bool operator==(const LayoutDocument&) const = default;
};

}  // namespace tw
