#include "mspub/escher/escher.h"

#include <algorithm>

#include "mspub/escher/group_geometry.h"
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
constexpr std::uint16_t kStoreEntry = 0xF007;
constexpr std::uint16_t kGroupRect = 0xF009;
constexpr std::uint16_t kShapeAtom = 0xF00A;
constexpr std::uint16_t kPropertyTable = 0xF00B;
constexpr std::uint16_t kClientTextbox = 0xF00D;
constexpr std::uint16_t kChildAnchor = 0xF00F;
constexpr std::uint16_t kClientAnchor = 0xF010;
constexpr std::uint16_t kClientData = 0xF011;
constexpr std::uint16_t kTertiaryPropertyTable = 0xF122;

constexpr std::uint16_t kPropRotation = 0x004;
constexpr std::uint16_t kPropCropTop = 0x100;
constexpr std::uint16_t kPropCropBottom = 0x101;
constexpr std::uint16_t kPropCropLeft = 0x102;
constexpr std::uint16_t kPropCropRight = 0x103;
constexpr std::uint16_t kPropPicture = 0x104;
constexpr std::uint16_t kPropFillPicture = 0x186;
constexpr std::uint16_t kPropIdMask = 0x3FFF;
// Set on a property whose value is the length of data stored after the table rather than the value itself.
constexpr std::uint16_t kPropComplex = 0x8000;

constexpr std::uint32_t kShapeFlagGroup = 0x001;
constexpr std::uint32_t kShapeFlagBackground = 0x400;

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

// Hands each record that lies wholly inside [start, end) of a container to visit, in order, until a header does not
// fit, a record runs past the end, or visit returns false.
template <typename Visit>
void for_each_child_record(Bytes stream, std::uint64_t start, std::uint64_t end, Visit&& visit) {
    for (std::uint64_t pos = start; header_fits(pos, end);) {
        const auto h = read_header(stream, pos);
        if (!h || h->end > end || !visit(*h)) return;
        pos = h->end;
    }
}

std::optional<EmuRect> read_rect_atom(Bytes stream, const RecordHeader& h) {
    if (h.length < 16) return std::nullopt;
    const auto left = read_i32le(stream, h.data);
    const auto top = read_i32le(stream, h.data + 4);
    const auto right = read_i32le(stream, h.data + 8);
    const auto bottom = read_i32le(stream, h.data + 12);
    if (!left || !top || !right || !bottom) return std::nullopt;
    return EmuRect{*left, *top, *right, *bottom};
}

std::int32_t& crop_side(PictureCrop& crop, std::uint16_t property) {
    switch (property) {
        case kPropCropTop: return crop.top;
        case kPropCropBottom: return crop.bottom;
        case kPropCropLeft: return crop.left;
        default: return crop.right;
    }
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
        if ((*id & kPropComplex) != 0) continue;
        if (property == kPropRotation) shape.rotation = static_cast<std::int32_t>(*value);
        if (property >= kPropCropTop && property <= kPropCropRight) {
            if (!shape.crop) shape.crop = PictureCrop{};
            crop_side(*shape.crop, property) = static_cast<std::int32_t>(*value);
        }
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

// Edges are measured from the page's centre, and an edge that lies on it is not stored: an anchor that has any of
// its four edges holds 0 for the ones it leaves out.
std::optional<EmuRect> read_client_anchor(Bytes stream, const RecordHeader& h) {
    const auto list = client_block_list(stream, h);
    const auto left = find_client_property(stream, list, 1);
    const auto top = find_client_property(stream, list, 2);
    const auto right = find_client_property(stream, list, 3);
    const auto bottom = find_client_property(stream, list, 4);
    if (!left && !top && !right && !bottom) return std::nullopt;
    const EmuRect r{static_cast<std::int32_t>(left.value_or(0)), static_cast<std::int32_t>(top.value_or(0)),
                    static_cast<std::int32_t>(right.value_or(0)), static_cast<std::int32_t>(bottom.value_or(0))};
    if (r.left >= r.right || r.top >= r.bottom) return std::nullopt;
    return r;
}

DrawingShape read_shape(Bytes stream, std::uint64_t start, std::uint64_t end) {
    DrawingShape shape;
    for_each_child_record(stream, start, end, [&](const RecordHeader& h) {
        switch (h.type) {
            case kGroupRect: shape.group_rect = read_rect_atom(stream, h); break;
            case kChildAnchor: shape.child_anchor = read_rect_atom(stream, h); break;
            case kShapeAtom:
                if (in_bounds(stream, h.data, 8)) {
                    const std::uint32_t flags = *read_u32le(stream, h.data + 4);
                    shape.is_group = (flags & kShapeFlagGroup) != 0;
                    shape.is_background = (flags & kShapeFlagBackground) != 0;
                }
                break;
            case kPropertyTable:
            case kTertiaryPropertyTable: read_property_table(stream, h, shape); break;
            case kClientTextbox: shape.textbox_id = find_client_property(stream, client_block_list(stream, h), 1); break;
            case kClientData: shape.client_id = find_client_property(stream, client_block_list(stream, h), 1); break;
            case kClientAnchor: shape.anchor = read_client_anchor(stream, h); break;
            default: break;
        }
        return true;
    });
    return shape;
}

using escher_detail::Outline;

// The shapes of one drawing as they are read. Beside each shape the walk keeps where it still has to be placed:
// its outline in the coordinate space of the innermost group that has not yet been mapped, absent once the shape
// is placed or cannot be.
struct DrawingWalk {
    Bytes stream;
    Drawing shapes;
    std::vector<std::optional<Outline>> pending;
};

// Places the members of the group whose list starts at `first` (the group's own shape). A group anchored on the
// page maps its members there. A group that is itself only a member of an enclosing group carries its members
// into that group's coordinates through its own child anchor, so the enclosing group places them later with the
// composed mapping. Each group turns its members with its own rotation. Members that cannot be carried either way
// stay without an anchor.
void map_group(DrawingWalk& walk, std::size_t first) {
    const std::size_t count = walk.shapes.size();
    if (count - first < 2) return;
    const DrawingShape& group = walk.shapes[first];
    const bool to_page = group.anchor.has_value();
    std::optional<EmuRect> target = group.anchor;
    if (!to_page && walk.pending[first]) target = walk.pending[first]->rect;
    const std::int32_t rotation = group.rotation.value_or(0);
    for (std::size_t i = first + 1; i < count; ++i) {
        DrawingShape& member = walk.shapes[i];
        std::optional<Outline>& pending = walk.pending[i];
        if (member.anchor || !pending) {
            pending.reset();
            continue;
        }
        std::optional<Outline> mapped;
        if (group.group_rect && target) {
            mapped = escher_detail::map_outline(*pending, *group.group_rect, *target, rotation);
        }
        if (to_page) {
            if (mapped) member.anchor = escher_detail::bounding_rect(*mapped);
            pending.reset();
        } else {
            pending = std::move(mapped);
        }
    }
}

// Which group the shapes of a container belong to. In a group container the first shape is the group's own, and
// belongs to the enclosing group; every later one is a member of this group.
struct GroupScope {
    bool is_group = false;
    std::optional<std::size_t> own;    // the group's own shape, once read
    std::optional<std::size_t> outer;  // the own shape of the enclosing group
    bool inside_group = false;         // this container or one around it is a group container

    std::optional<std::size_t> innermost() const { return is_group ? own : outer; }
};

void walk_container(DrawingWalk& walk, std::uint64_t start, std::uint64_t end, std::uint32_t depth,
                    GroupScope& scope) {
    if (depth >= kMaxDrawingDepth) return;
    const std::size_t first = walk.shapes.size();
    for_each_child_record(walk.stream, start, end, [&](const RecordHeader& h) {
        if (walk.shapes.size() - first >= kMaxShapesPerList) return false;
        switch (h.type) {
            case kDrawingGroup:
            case kBlipStore:
            case kDrawingContainer:
            case kSolverContainer: {
                GroupScope inner{.is_group = false, .own = std::nullopt, .outer = scope.innermost(),
                                 .inside_group = scope.inside_group};
                walk_container(walk, h.data, h.end, depth + 1, inner);
                break;
            }
            case kGroupContainer: {
                const std::size_t group_first = walk.shapes.size();
                GroupScope inner{.is_group = true, .own = std::nullopt, .outer = scope.innermost(), .inside_group = true};
                walk_container(walk, h.data, h.end, depth + 1, inner);
                map_group(walk, group_first);
                break;
            }
            case kShapeContainer: {
                DrawingShape shape = read_shape(walk.stream, h.data, h.end);
                if (scope.is_group && !scope.own) {
                    shape.group = scope.outer;
                    scope.own = walk.shapes.size();
                } else {
                    shape.group = scope.innermost();
                }
                // Only a shape directly in the drawing can be its background; the flag means nothing on a member.
                shape.is_background = shape.is_background && !scope.inside_group;
                walk.pending.push_back(shape.child_anchor
                                           ? std::optional<Outline>(Outline{*shape.child_anchor, std::nullopt})
                                           : std::nullopt);
                walk.shapes.push_back(std::move(shape));
                break;
            }
            default: break;
        }
        return true;
    });
}

}  // namespace

Drawing parse_drawing_container(Bytes stream, std::uint64_t start, std::uint64_t end, std::uint32_t depth) {
    DrawingWalk walk{stream, {}, {}};
    GroupScope scope;
    walk_container(walk, start, end, depth, scope);
    return std::move(walk.shapes);
}

namespace {

// Hands each top-level drawing group and drawing container to visit, which returns false to stop. Bytes that are
// not such a record are stepped through in small strides until one lines up.
template <typename Visit>
void for_each_top_level_record(Bytes stream, Visit&& visit) {
    std::uint64_t pos = 0;
    for (std::uint64_t examined = 0; examined < kMaxScannedHeaders; ++examined) {
        const auto h = read_header(stream, pos);
        if (!h) break;
        const bool drawing_record = h->type == kDrawingGroup || h->type == kDrawingContainer;
        if (!drawing_record || h->length == 0 || h->end > stream.size()) {
            pos += 2;
            continue;
        }
        if (!visit(*h)) return;
        pos = h->end;
    }
}

}  // namespace

void scan_drawing_stream(Bytes stream, const std::function<void(Drawing&&)>& visit) {
    for_each_top_level_record(stream, [&](const RecordHeader& h) {
        if (h.type == kDrawingContainer) {
            Drawing drawing = parse_drawing_container(stream, h.data, h.end, 0);
            if (!drawing.empty()) visit(std::move(drawing));
        }
        return true;
    });
}

namespace {

// Byte 0 of an entry's data is the picture's Windows type; the picture's size, reference count and the offset of
// its record in the delayed stream follow a 16-byte identifier and a 2-byte tag.
constexpr std::uint64_t kEntrySizeAt = 20;
constexpr std::uint64_t kEntryOffsetAt = 28;

PictureStoreEntry read_store_entry(Bytes stream, const RecordHeader& h) {
    PictureStoreEntry entry;
    // An entry too short to say where its picture is names no picture: it reads as empty.
    if (h.length < kEntryOffsetAt + 4 || !in_bounds(stream, h.data, kEntryOffsetAt + 4)) return entry;
    entry.windows_type = stream[h.data];
    entry.size = *read_u32le(stream, h.data + kEntrySizeAt);
    entry.offset = *read_u32le(stream, h.data + kEntryOffsetAt);
    return entry;
}

std::optional<std::vector<PictureStoreEntry>> read_store_in(Bytes stream, const RecordHeader& group) {
    std::optional<std::vector<PictureStoreEntry>> entries;
    for_each_child_record(stream, group.data, group.end, [&](const RecordHeader& h) {
        if (h.type != kBlipStore) return true;
        entries.emplace();
        for_each_child_record(stream, h.data, h.end, [&](const RecordHeader& entry) {
            if (entry.type == kStoreEntry) entries->push_back(read_store_entry(stream, entry));
            return true;
        });
        return false;
    });
    return entries;
}

}  // namespace

std::optional<std::vector<PictureStoreEntry>> read_picture_store(Bytes stream) {
    std::optional<std::vector<PictureStoreEntry>> store;
    for_each_top_level_record(stream, [&](const RecordHeader& h) {
        if (h.type == kDrawingGroup) store = read_store_in(stream, h);
        return !store.has_value();
    });
    return store;
}

std::vector<Drawing> scan_drawing_stream(Bytes stream) {
    std::vector<Drawing> drawings;
    scan_drawing_stream(stream, [&](Drawing&& d) { drawings.push_back(std::move(d)); });
    return drawings;
}

}  // namespace tw
