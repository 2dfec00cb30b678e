#pragma once
// The drawings of a Publisher document's drawing stream (Escher/EscherStm, Office Drawing records): each drawing
// container becomes a flat list of shapes, with the members of groups mapped from group coordinates onto the
// page. Nothing is reported from here; damaged records simply end the walk of their container.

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
    std::optional<std::uint32_t> picture_id;
    std::optional<std::uint32_t> fill_picture_id;
    bool is_group = false;

    bool operator==(const DrawingShape&) const = default;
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

// The shapes of the records in [start, end) of stream, read at nesting depth `depth` (nothing at depth 16 or
// more). Groups met inside the span are mapped onto the page; a group whose mapping cannot be finished inside
// the span leaves its members' anchors absent.
Drawing parse_drawing_container(Bytes stream, std::uint64_t start, std::uint64_t end, std::uint32_t depth);

}  // namespace tw
