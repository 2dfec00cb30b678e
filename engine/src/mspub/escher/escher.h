#pragma once
// The drawings of a Publisher document's drawing stream (Escher/EscherStm, Office Drawing records): each drawing
// container becomes a flat list of shapes, with the members of groups mapped from group coordinates onto the
// page. Nothing is reported from here; damaged records simply end the walk of their container.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "common/byte_reader.h"
#include "mspub/model/model.h"

namespace tw {

// One shape container of a drawing. Every field may be absent.
struct DrawingShape {
    std::optional<EmuRect> anchor;        // on the page: the client anchor, or mapped from the child anchor
    std::optional<EmuRect> child_anchor;  // as read: inside the enclosing group's coordinate space
    std::optional<EmuRect> group_rect;    // the coordinate space a group shape gives its members
    std::optional<std::uint32_t> textbox_id;
    std::optional<std::uint32_t> client_id;
    std::optional<std::uint32_t> picture_id;       // an entry of the picture store, from 1
    std::optional<std::uint32_t> fill_picture_id;  // likewise
    std::optional<std::int32_t> rotation{};        // 16.16 fixed-point degrees, clockwise
    std::optional<PictureCrop> crop{};
    // The position in the drawing of the own shape of the innermost group this shape is a member of.
    std::optional<std::size_t> group{};
    bool is_group = false;
    // The page background: flagged so and directly in the drawing container, with no anchor by design.
    bool is_background = false;

    bool operator==(const DrawingShape&) const = default;
};

// One entry of the picture store of the drawing group: where its picture's record starts in the delayed picture
// stream. A deleted picture keeps its entry, with size 0.
struct PictureStoreEntry {
    std::uint8_t windows_type = 0;
    std::uint32_t size = 0;
    std::uint32_t offset = 0;

    bool empty() const { return size == 0; }
    bool operator==(const PictureStoreEntry&) const = default;
};

using Drawing = std::vector<DrawingShape>;

// Bounds on the work any input can cause.
inline constexpr std::uint64_t kMaxScannedHeaders = 65536;
inline constexpr std::uint64_t kMaxShapesPerList = 65536;
inline constexpr std::uint32_t kMaxDrawingDepth = 16;
inline constexpr std::uint64_t kMaxClientBlockReads = 64;

// Calls visit once per drawing that holds at least one shape, in stream order, handing the drawing over; only
// the drawing being read is held, so a stream of many drawings costs the memory of one at a time.
void scan_drawing_stream(Bytes stream, const std::function<void(Drawing&&)>& visit);

// Every drawing that holds at least one shape, in stream order, all at once (for tests and small streams).
std::vector<Drawing> scan_drawing_stream(Bytes stream);

// The entries of the picture store of the first drawing group container that has one, in order: shapes name
// their pictures by their position in it, from 1. Nothing when the stream has no picture store.
std::optional<std::vector<PictureStoreEntry>> read_picture_store(Bytes stream);

// The shapes of the records in [start, end) of stream, read at nesting depth `depth` (nothing at depth 16 or
// more). Groups met inside the span are mapped onto the page, through their rotation and that of every enclosing
// group; a group whose mapping cannot be finished inside the span leaves its members' anchors absent.
Drawing parse_drawing_container(Bytes stream, std::uint64_t start, std::uint64_t end, std::uint32_t depth);

}  // namespace tw
