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

// Property-table ids the reader looks at.
inline constexpr std::uint16_t kPropPicture = 0x104;
inline constexpr std::uint16_t kPropFillPicture = 0x186;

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
    std::optional<WriterRect> anchor;
    std::optional<WriterRect> child_anchor;
    std::optional<WriterRect> group_rect;
    std::optional<std::uint32_t> textbox_id;
    std::optional<std::uint32_t> client_id;
    std::optional<std::uint32_t> picture_id;
    std::optional<std::uint32_t> fill_picture_id;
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
    EscherWriter& shape_atom(std::uint32_t spid, bool group);
    // A property table: the instance is the entry count unless given.
    EscherWriter& properties(const std::vector<EscherProperty>& entries, std::uint16_t type = kEscherProperties,
                             std::optional<std::uint16_t> instance = std::nullopt);
    // A client record: u32 list length (counting itself) then the blocks; the length may be declared.
    EscherWriter& client_record(std::uint16_t type, Bytes blocks,
                                std::optional<std::uint32_t> declared_list_length = std::nullopt);
    EscherWriter& client_anchor(WriterRect r);
    EscherWriter& client_data(std::uint32_t id);
    EscherWriter& client_textbox(std::uint32_t id);
    EscherWriter& shape(const ShapeSpec& spec);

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

// A stream of one drawing container per list, each holding a group container with the shapes in order.
std::vector<std::uint8_t> drawing_stream(const std::vector<std::vector<ShapeSpec>>& drawings);

}  // namespace tw::testsupport
