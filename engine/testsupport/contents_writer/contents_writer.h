#pragma once
// Builds Publisher Contents streams for tests: property blocks, the chunks of the layout directory (page,
// document and layout-item chunks) and the trailer that lists them, with hooks to damage each part.
//
//   tw::testsupport::ContentsWriter w;                            // marker 0x2C: Publisher 2002-2019
//   w.add_document_chunk(7'560'000, 10'692'000);
//   w.add_page({.shape_ids = {5, 6}, .name = "Front"});
//   const std::uint32_t page = w.last_reference_id();
//   w.add_item(0x01, {.rect = Rect{0, 0, 100, 100}, .reference_shape_id = 5, .parent_id = page});
//   std::vector<std::uint8_t> contents = w.build();
//
// Layout of a built stream: a 32-byte header (signature E8 AC <marker> 00, the format version at 12, the
// trailer position minus 4 at 26), the chunks in the order they were added, then the trailer: its leading
// top-level blocks (by default two 32-bit blocks, ids 1 and 2, as real files have) and the reference list, a
// 0x90 block of 0x88 references. A reference's id is its position among the list's children, placeholders
// included, so add_placeholders can give the references the ids real files give them (the document's is 256).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tw::testsupport {

// A list of property blocks, written in the order the calls are made.
class PropertyWriter {
public:
    PropertyWriter& u16(std::uint8_t id, std::uint16_t value, std::uint8_t type_code = 0x10);
    PropertyWriter& u32(std::uint8_t id, std::uint32_t value, std::uint8_t type_code = 0x20);
    PropertyWriter& i32(std::uint8_t id, std::int32_t value, std::uint8_t type_code = 0x20);
    // A block of a type code without payload (any code the format does not list).
    PropertyWriter& bare(std::uint8_t id, std::uint8_t type_code = 0x00);
    // An 8-, 16- or 24-byte opaque block (type codes 0x28, 0x38, 0x48); payload is padded or cut to fit.
    PropertyWriter& opaque(std::uint8_t id, std::uint8_t type_code, std::span<const std::uint8_t> payload = {});
    // A container whose length field is right for its children.
    PropertyWriter& container(std::uint8_t id, const PropertyWriter& children, std::uint8_t type_code = 0x80);
    // A container with any length field: damage, or the small lengths that mean "empty".
    PropertyWriter& container_with_length(std::uint8_t id, const PropertyWriter& children, std::uint32_t length,
                                          std::uint8_t type_code = 0x80);
    PropertyWriter& raw(std::span<const std::uint8_t> bytes);

    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    std::uint64_t size() const { return bytes_.size(); }

private:
    std::vector<std::uint8_t> bytes_;
};

// Text as a page name stores it: one UTF-16 unit per character, each read back as a block id plus a zero code.
PropertyWriter utf16_units(const std::string& ascii);

struct Rect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

struct PageSpec {
    std::vector<std::uint32_t> shape_ids{};
    std::optional<std::string> name{};
    bool master = false;                          // property 16 is 3 rather than 1
    std::optional<std::uint16_t> kind{};          // property 16 as given, in place of what master chooses
    bool master_property = false;                 // a property 3, which only masters carry
    std::optional<std::uint32_t> master_link{};   // property 13: the id of this page's master page
};

struct ItemSpec {
    std::optional<Rect> rect{};                          // property 0x60 with children 1 to 4
    std::optional<std::uint32_t> chunk_shape_id{};       // property 0x70 in the chunk
    std::optional<std::uint32_t> reference_shape_id{};   // property 7 of the reference
    std::optional<std::uint32_t> parent_id{};            // property 5 of the reference: the holder's id
    std::optional<std::uint32_t> story_id{};           // property 0x27 in the chunk
    std::optional<std::uint32_t> chain_position{};     // property 0x28 in the chunk
};

struct ReferenceSpec {
    std::optional<std::uint32_t> chunk_type{};  // property 2
    std::optional<std::uint32_t> offset{};      // property 4
    std::optional<std::uint32_t> parent_id{};   // property 5
    std::optional<std::uint32_t> shape_id{};    // property 7
};

// The children of one 0x88 reference block.
PropertyWriter reference_properties(const ReferenceSpec& reference);
PropertyWriter page_chunk_properties(const PageSpec& page);
// The page size, and when given the document's page list (property 2, reference ids) and its length (property 1).
PropertyWriter document_chunk_properties(std::uint32_t width_emu, std::uint32_t height_emu,
                                         const std::optional<std::vector<std::uint32_t>>& page_list = {});
PropertyWriter item_chunk_properties(const ItemSpec& item);

inline constexpr std::uint64_t kContentsHeaderSize = 32;
inline constexpr std::uint64_t kTrailerPointerOffset = 26;

class ContentsWriter {
public:
    explicit ContentsWriter(std::uint8_t version_marker = 0x2C, std::uint16_t format_version = 0x0015);

    // A chunk: a 32-bit length (of the whole chunk unless given) and the properties. Returns its offset.
    std::uint32_t add_chunk(const PropertyWriter& properties, std::optional<std::uint32_t> declared_length = {});
    // Bytes placed as they are between the chunks. Returns their offset.
    std::uint32_t add_bytes(std::span<const std::uint8_t> bytes);

    // A reference block in the trailer's list.
    void add_reference(const ReferenceSpec& reference);
    // A child of the trailer's list written as given (any type code, any content).
    void add_list_child(std::uint8_t id, std::uint8_t type_code, const PropertyWriter& children);
    // Two-byte children of type 0x78 that hold no reference but take ids, as real lists begin with.
    void add_placeholders(std::uint32_t count);
    // The id of the list child added last; the next one gets this plus one.
    std::uint32_t last_reference_id() const { return children_ - 1; }

    // A chunk with its reference, for the common cases. Each returns the chunk's offset.
    std::uint32_t add_page(const PageSpec& page, std::optional<std::uint32_t> parent_id = {});
    std::uint32_t add_document_chunk(std::uint32_t width_emu, std::uint32_t height_emu,
                                     const std::optional<std::vector<std::uint32_t>>& page_list = {});
    std::uint32_t add_item(std::uint32_t chunk_type, const ItemSpec& item);

    // The top-level blocks written before the reference list (replacing the default two).
    void set_leading_blocks(const PropertyWriter& blocks) { leading_ = blocks; }
    // Top-level blocks written after the reference list.
    void set_trailing_blocks(const PropertyWriter& blocks) { trailing_ = blocks; }
    // Replaces the reference list's length field (damage).
    void set_list_length(std::uint32_t length) { list_length_ = length; }

    std::vector<std::uint8_t> build() const;
    // Where build() puts the trailer (its first top-level block).
    std::uint64_t trailer_position() const;

private:
    std::uint8_t marker_;
    std::uint16_t format_version_;
    std::vector<std::uint8_t> chunks_;
    PropertyWriter list_children_;
    std::uint32_t children_ = 0;
    PropertyWriter leading_;
    PropertyWriter trailing_;
    std::optional<std::uint32_t> list_length_;
};

// Damage on a built stream.
void set_trailer_pointer(std::vector<std::uint8_t>& contents, std::uint32_t value);
void put_u32(std::vector<std::uint8_t>& bytes, std::uint64_t offset, std::uint32_t value);

}  // namespace tw::testsupport
