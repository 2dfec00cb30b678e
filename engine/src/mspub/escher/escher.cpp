#include "mspub/escher/escher.h"

#include <algorithm>
#include <limits>

#include "mspub/property/property.h"

namespace tw {

namespace {

// Record types of the drawing stream.
constexpr std::uint16_t kDrawingGroup = 0xF000;
constexpr std::uint16_t kBlipStore = 0xF001;
constexpr std::uint16_t kDrawingContainer = 0xF002;
constexpr std::uint16_t kGroupContainer = 0xF003;
constexpr std::uint16_t kShapeContainer = 0xF004;
constexpr std::uint16_t kSolverContainer = 0xF005;
constexpr std::uint16_t kGroupRect = 0xF009;
constexpr std::uint16_t kShapeAtom = 0xF00A;
constexpr std::uint16_t kPropertyTable = 0xF00B;
constexpr std::uint16_t kClientTextbox = 0xF00D;
constexpr std::uint16_t kChildAnchor = 0xF00F;
constexpr std::uint16_t kClientAnchor = 0xF010;
constexpr std::uint16_t kClientData = 0xF011;
constexpr std::uint16_t kTertiaryPropertyTable = 0xF122;

constexpr std::uint16_t kPropPicture = 0x104;
constexpr std::uint16_t kPropFillPicture = 0x186;
constexpr std::uint16_t kPropIdMask = 0x3FFF;

constexpr std::uint64_t kHeaderSize = 8;
constexpr std::uint64_t kPropertyEntrySize = 6;

struct RecordHeader {
    std::uint16_t instance = 0;
    std::uint16_t type = 0;
    std::uint32_t length = 0;
    std::uint64_t data = 0;  // first byte after the header
    std::uint64_t end = 0;   // data + length; may lie past the stream
};

std::optional<RecordHeader> read_header(Bytes stream, std::uint64_t pos) {
    const auto version_instance = read_u16le(stream, pos);
    const auto type = read_u16le(stream, pos + 2);
    const auto length = read_u32le(stream, pos + 4);
    if (!version_instance || !type || !length) return std::nullopt;
    // The reads succeeded, so pos + 8 is within the stream and adding a 32-bit length cannot wrap.
    return RecordHeader{static_cast<std::uint16_t>(*version_instance >> 4), *type, *length, pos + kHeaderSize,
                        pos + kHeaderSize + *length};
}

// True when at least one whole header fits in [pos, end).
bool header_fits(std::uint64_t pos, std::uint64_t end) { return pos <= end && end - pos >= kHeaderSize; }

std::optional<EmuRect> read_rect_atom(Bytes stream, const RecordHeader& h) {
    if (h.length < 16) return std::nullopt;
    const auto left = read_i32le(stream, h.data);
    const auto top = read_i32le(stream, h.data + 4);
    const auto right = read_i32le(stream, h.data + 8);
    const auto bottom = read_i32le(stream, h.data + 12);
    if (!left || !top || !right || !bottom) return std::nullopt;
    return EmuRect{*left, *top, *right, *bottom};
}

void read_property_table(Bytes stream, const RecordHeader& h, DrawingShape& shape) {
    for (std::uint64_t i = 0; i < h.instance; ++i) {
        const std::uint64_t at = h.data + i * kPropertyEntrySize;
        if (at + kPropertyEntrySize > h.end) break;
        const auto id = read_u16le(stream, at);
        const auto value = read_u32le(stream, at + 2);
        if (!id || !value) break;
        const std::uint16_t property = *id & kPropIdMask;
        if (*value == 0) continue;
        if (property == kPropPicture) shape.picture_id = *value;
        if (property == kPropFillPicture) shape.fill_picture_id = *value;
    }
}

// The property blocks of a client record: after a 32-bit length that counts itself, clipped to the record and
// the stream. Nothing when the length cannot be read.
struct BlockList {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
};

std::optional<BlockList> client_block_list(Bytes stream, const RecordHeader& h) {
    const auto declared = read_u32le(stream, h.data);
    if (!declared) return std::nullopt;
    const std::uint64_t end = std::min({h.data + std::max<std::uint64_t>(*declared, 4), h.end,
                                        static_cast<std::uint64_t>(stream.size())});
    return BlockList{h.data + 4, end};
}

std::optional<std::uint32_t> find_client_property(Bytes stream, const std::optional<BlockList>& list,
                                                  std::uint8_t id) {
    if (!list) return std::nullopt;
    std::optional<std::uint32_t> found;
    walk_property_blocks(stream, list->begin, list->end, kMaxClientBlockReads, [&](const PropertyBlock& block) {
        if (block.id != id) return true;
        found = block.value;
        return false;
    });
    return found;
}

std::optional<EmuRect> read_client_anchor(Bytes stream, const RecordHeader& h) {
    const auto list = client_block_list(stream, h);
    const auto left = find_client_property(stream, list, 1);
    const auto top = find_client_property(stream, list, 2);
    const auto right = find_client_property(stream, list, 3);
    const auto bottom = find_client_property(stream, list, 4);
    if (!left || !top || !right || !bottom) return std::nullopt;
    const EmuRect r{static_cast<std::int32_t>(*left), static_cast<std::int32_t>(*top),
                    static_cast<std::int32_t>(*right), static_cast<std::int32_t>(*bottom)};
    if (r.left >= r.right || r.top >= r.bottom) return std::nullopt;
    return r;
}

DrawingShape read_shape(Bytes stream, std::uint64_t start, std::uint64_t end) {
    DrawingShape shape;
    for (std::uint64_t pos = start; header_fits(pos, end);) {
        const auto h = read_header(stream, pos);
        if (!h || h->end > end) break;
        switch (h->type) {
            case kGroupRect: shape.group_rect = read_rect_atom(stream, *h); break;
            case kChildAnchor: shape.child_anchor = read_rect_atom(stream, *h); break;
            case kShapeAtom:
                if (in_bounds(stream, h->data, 8)) shape.is_group = (stream[h->data + 4] & 1) != 0;
                break;
            case kPropertyTable:
            case kTertiaryPropertyTable: read_property_table(stream, *h, shape); break;
            case kClientTextbox: shape.textbox_id = find_client_property(stream, client_block_list(stream, *h), 1); break;
            case kClientData: shape.client_id = find_client_property(stream, client_block_list(stream, *h), 1); break;
            case kClientAnchor: shape.anchor = read_client_anchor(stream, *h); break;
            default: break;
        }
        pos = h->end;
    }
    return shape;
}

// Maps rect from the coordinate space `from` onto the rectangle `to`. The products of two 33-bit differences
// need 66 bits, so the arithmetic is done in 128 bits; a result that does not fit a 32-bit rectangle with
// positive width and height is no result.
std::optional<EmuRect> map_rect(const EmuRect& rect, const EmuRect& from, const EmuRect& to) {
    using Wide = __int128;
    const Wide gw = Wide{from.right} - from.left;
    const Wide gh = Wide{from.bottom} - from.top;
    if (gw <= 0 || gh <= 0) return std::nullopt;
    const Wide aw = Wide{to.right} - to.left;
    const Wide ah = Wide{to.bottom} - to.top;
    const Wide left = to.left + (Wide{rect.left} - from.left) * aw / gw;
    const Wide top = to.top + (Wide{rect.top} - from.top) * ah / gh;
    const Wide right = to.left + (Wide{rect.right} - from.left) * aw / gw;
    const Wide bottom = to.top + (Wide{rect.bottom} - from.top) * ah / gh;
    constexpr Wide lo = std::numeric_limits<std::int32_t>::min();
    constexpr Wide hi = std::numeric_limits<std::int32_t>::max();
    if (left < lo || left > hi || top < lo || top > hi) return std::nullopt;
    if (right <= left || bottom <= top || right > hi || bottom > hi) return std::nullopt;
    return EmuRect{static_cast<std::int32_t>(left), static_cast<std::int32_t>(top), static_cast<std::int32_t>(right),
                   static_cast<std::int32_t>(bottom)};
}

// The shapes of one drawing as they are read. Beside each shape the walk keeps where it still has to be placed:
// its rectangle in the coordinate space of the innermost group that has not yet been mapped, absent once the
// shape is placed or cannot be.
struct DrawingWalk {
    Bytes stream;
    Drawing shapes;
    std::vector<std::optional<EmuRect>> pending;
};

// Places the members of the group whose list starts at `first` (the group's own shape). A group anchored on the
// page maps its members there. A group that is itself only a member of an enclosing group carries its members
// into that group's coordinates through its own child anchor, so the enclosing group places them later with the
// composed mapping. Members that cannot be carried either way stay without an anchor.
void map_group(DrawingWalk& walk, std::size_t first) {
    const std::size_t count = walk.shapes.size();
    if (count - first < 2) return;
    const DrawingShape& group = walk.shapes[first];
    const bool to_page = group.anchor.has_value();
    const std::optional<EmuRect> target = to_page ? group.anchor : walk.pending[first];
    for (std::size_t i = first + 1; i < count; ++i) {
        DrawingShape& member = walk.shapes[i];
        std::optional<EmuRect>& pending = walk.pending[i];
        if (member.anchor || !pending) {
            pending.reset();
            continue;
        }
        std::optional<EmuRect> mapped;
        if (group.group_rect && target) mapped = map_rect(*pending, *group.group_rect, *target);
        if (to_page) {
            member.anchor = mapped;
            pending.reset();
        } else {
            pending = mapped;
        }
    }
}

void walk_container(DrawingWalk& walk, std::uint64_t start, std::uint64_t end, std::uint32_t depth) {
    if (depth >= kMaxDrawingDepth) return;
    const std::size_t first = walk.shapes.size();
    for (std::uint64_t pos = start; walk.shapes.size() - first < kMaxShapesPerList;) {
        if (!header_fits(pos, end)) break;
        const auto h = read_header(walk.stream, pos);
        if (!h || h->end > end) break;
        switch (h->type) {
            case kDrawingGroup:
            case kBlipStore:
            case kDrawingContainer:
            case kSolverContainer: walk_container(walk, h->data, h->end, depth + 1); break;
            case kGroupContainer: {
                const std::size_t group_first = walk.shapes.size();
                walk_container(walk, h->data, h->end, depth + 1);
                map_group(walk, group_first);
                break;
            }
            case kShapeContainer: {
                DrawingShape shape = read_shape(walk.stream, h->data, h->end);
                walk.pending.push_back(shape.child_anchor);
                walk.shapes.push_back(std::move(shape));
                break;
            }
            default: break;
        }
        pos = h->end;
    }
}

}  // namespace

Drawing parse_drawing_container(Bytes stream, std::uint64_t start, std::uint64_t end, std::uint32_t depth) {
    DrawingWalk walk{stream, {}, {}};
    walk_container(walk, start, end, depth);
    return std::move(walk.shapes);
}

void scan_drawing_stream(Bytes stream, const std::function<void(Drawing&&)>& visit) {
    std::uint64_t pos = 0;
    for (std::uint64_t examined = 0; examined < kMaxScannedHeaders; ++examined) {
        const auto h = read_header(stream, pos);
        if (!h) break;
        const bool drawing_record = h->type == kDrawingGroup || h->type == kDrawingContainer;
        if (!drawing_record || h->length == 0 || h->end > stream.size()) {
            // Not a record we can use: step through in small strides until one lines up.
            pos += 2;
            continue;
        }
        if (h->type == kDrawingContainer) {
            Drawing drawing = parse_drawing_container(stream, h->data, h->end, 0);
            if (!drawing.empty()) visit(std::move(drawing));
        }
        pos = h->end;
    }
}

std::vector<Drawing> scan_drawing_stream(Bytes stream) {
    std::vector<Drawing> drawings;
    scan_drawing_stream(stream, [&](Drawing&& d) { drawings.push_back(std::move(d)); });
    return drawings;
}

}  // namespace tw
