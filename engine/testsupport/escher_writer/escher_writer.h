#pragma once
// Builds drawing streams (Office Drawing records) for tests and fuzz seeds: containers whose lengths are filled
// in when they are closed, the atoms a shape is made of, and the client records that carry property blocks.
// Everything can also be written with a declared length that lies, so damaged streams are as easy to make as
// sound ones.

#include <cstdint>
#include <optional>
#include <vector>

#include "common/byte_reader.h"

namespace tw::testsupport {

// Record types of the drawing stream.
inline constexpr std::uint16_t kEscherDrawingGroup = 0xF000;
inline constexpr std::uint16_t kEscherBlipStore = 0xF001;
inline constexpr std::uint16_t kEscherDrawing = 0xF002;
inline constexpr std::uint16_t kEscherGroup = 0xF003;
inline constexpr std::uint16_t kEscherShape = 0xF004;
inline constexpr std::uint16_t kEscherSolver = 0xF005;
inline constexpr std::uint16_t kEscherGroupRect = 0xF009;
inline constexpr std::uint16_t kEscherShapeAtom = 0xF00A;
inline constexpr std::uint16_t kEscherProperties = 0xF00B;
inline constexpr std::uint16_t kEscherClientTextbox = 0xF00D;
inline constexpr std::uint16_t kEscherChildAnchor = 0xF00F;
inline constexpr std::uint16_t kEscherClientAnchor = 0xF010;
inline constexpr std::uint16_t kEscherClientData = 0xF011;
inline constexpr std::uint16_t kEscherTertiaryProperties = 0xF122;

inline constexpr std::uint16_t kEscherStoreEntry = 0xF007;

// Property-table ids the reader looks at.
inline constexpr std::uint16_t kPropRotation = 0x004;
inline constexpr std::uint16_t kPropCropTop = 0x100;
inline constexpr std::uint16_t kPropCropBottom = 0x101;
inline constexpr std::uint16_t kPropCropLeft = 0x102;
inline constexpr std::uint16_t kPropCropRight = 0x103;
inline constexpr std::uint16_t kPropPicture = 0x104;
inline constexpr std::uint16_t kPropFillPicture = 0x186;

// Shape flags besides the group bit.
inline constexpr std::uint32_t kShapeFlagBackground = 0x400;

// A 16.16 fixed-point value (degrees of rotation, fractions of a crop).
constexpr std::int32_t fixed_16_16(double value) { return static_cast<std::int32_t>(value * 65536.0); }

struct WriterRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

struct EscherProperty {
    std::uint16_t id = 0;
    std::uint32_t value = 0;
};

// One shape container as the writer lays it out: shape atom, property table, group rectangle, child anchor,
// client anchor, client data, client text box; absent fields are not written.
struct ShapeSpec {
    bool group = false;
    std::uint32_t spid = 0;
    std::optional<WriterRect> anchor{};
    std::optional<WriterRect> child_anchor{};
    std::optional<WriterRect> group_rect{};
    std::optional<std::uint32_t> textbox_id{};
    std::optional<std::uint32_t> client_id{};
    std::optional<std::uint32_t> picture_id{};
    std::optional<std::uint32_t> fill_picture_id{};
    std::optional<std::int32_t> rotation{};        // 16.16 degrees
    std::vector<EscherProperty> extra_properties{};  // written after the others (crops, say)
    std::uint32_t extra_flags = 0;                 // or-ed into the shape atom's flags
    // Which edges of the client anchor are written: bit 0 left (property 1) to bit 3 bottom (property 4). Real
    // files leave out an edge that is 0.
    std::uint8_t anchor_edges = 0x0F;
};

// One entry of a picture store.
struct StoreEntrySpec {
    std::uint8_t windows_type = 5;  // 0 for a deleted picture
    std::uint32_t size = 0;         // 0 for a deleted picture
    std::uint32_t offset = 0;       // where the picture's record starts in the delayed stream
};

// Property blocks for client records: id, type code, payload.
std::vector<std::uint8_t> block_u32(std::uint8_t id, std::uint32_t value);  // type code 0x20
std::vector<std::uint8_t> block_u16(std::uint8_t id, std::uint16_t value);  // type code 0x10
std::vector<std::uint8_t> block_raw(std::uint8_t id, std::uint8_t type_code, Bytes payload);
std::vector<std::uint8_t> concat(std::initializer_list<std::vector<std::uint8_t>> parts);

class EscherWriter {
public:
    // Opens a container record (version 0xF); its length is filled in by close() unless declared here.
    EscherWriter& open(std::uint16_t type, std::uint16_t instance = 0,
                       std::optional<std::uint32_t> declared_length = std::nullopt);
    EscherWriter& close();
    // An atom: header and data; the length field is the data size unless declared.
    EscherWriter& atom(std::uint16_t type, Bytes data, std::uint16_t instance = 0,
                       std::optional<std::uint32_t> declared_length = std::nullopt);
    // Only an 8-byte header, with whatever length is given and nothing after it.
    EscherWriter& header(std::uint16_t type, std::uint32_t length, std::uint16_t version_instance = 0);
    EscherWriter& raw(Bytes bytes);

    EscherWriter& group_rect(WriterRect r);
    EscherWriter& child_anchor(WriterRect r);
    EscherWriter& shape_atom(std::uint32_t spid, bool group, std::uint32_t extra_flags = 0);
    // A property table: the instance is the entry count unless given.
    EscherWriter& properties(const std::vector<EscherProperty>& entries, std::uint16_t type = kEscherProperties,
                             std::optional<std::uint16_t> instance = std::nullopt);
    // A client record: u32 list length (counting itself) then the blocks; the length may be declared.
    EscherWriter& client_record(std::uint16_t type, Bytes blocks,
                                std::optional<std::uint32_t> declared_list_length = std::nullopt);
    EscherWriter& client_anchor(WriterRect r, std::uint8_t edges = 0x0F);
    EscherWriter& client_data(std::uint32_t id);
    EscherWriter& client_textbox(std::uint32_t id);
    EscherWriter& shape(const ShapeSpec& spec);
    // A drawing group container holding a picture store of these entries.
    EscherWriter& picture_store(const std::vector<StoreEntrySpec>& entries);

    std::size_t size() const { return out_.size(); }
    // Closes every container still open and hands the stream over.
    std::vector<std::uint8_t> finish();

private:
    struct Open {
        std::size_t header_at;
        bool length_declared;
    };
    void put_u16(std::uint16_t v);
    void put_u32(std::uint32_t v);
    std::vector<std::uint8_t> out_;
    std::vector<Open> open_;
};

// A stream of one drawing container per list, each holding a group container with the shapes in order; when a
// store is given, a drawing group with that picture store comes first.
std::vector<std::uint8_t> drawing_stream(const std::vector<std::vector<ShapeSpec>>& drawings,
                                         const std::optional<std::vector<StoreEntrySpec>>& store = std::nullopt);

}  // namespace tw::testsupport
