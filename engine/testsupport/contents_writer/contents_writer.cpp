/*
 * Serialises property blocks and assembles whole Contents streams from them. PropertyWriter
 * appends blocks of an id byte and a type-code byte followed by a payload: 2 or 4 value bytes, a
 * fixed-size opaque run, nothing, or a 4-byte length and child blocks. ContentsWriter keeps chunk
 * bytes, trailer-list children and a child counter apart. add_page, add_document_chunk and
 * add_item append a chunk first, then a reference holding that chunk's offset. build() lays out
 * the header, chunks, leading blocks, the 0x90 list wrapping all children, and trailing blocks,
 * computing the trailer pointer and list length at that point.
 */
#include "testsupport/contents_writer/contents_writer.h"

#include <algorithm>

namespace tw::testsupport {
namespace {

// Little-endian, low byte first: 0xBEEF is written as EF BE.
void append_u16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void append_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    // Four bytes, low first: 0x11223344 is written as 44 33 22 11.
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// Payload sizes for the three opaque codes; any other code gives size 0, so opaque() then writes
// only the id and type bytes.
std::uint64_t opaque_size(std::uint8_t type_code) {
    switch (type_code) {
        case 0x28: return 8;
        case 0x38: return 16;
        case 0x48: return 24;
        default: return 0;
    }
}

constexpr std::uint8_t kListType = 0x90;
constexpr std::uint8_t kReferenceType = 0x88;
constexpr std::uint8_t kPlaceholderType = 0x78;
constexpr std::uint32_t kPageType = 0x43;
constexpr std::uint32_t kDocumentType = 0x44;

}  // namespace

// Block layout is id, type code, then the value, 4 bytes in all for a u16.
PropertyWriter& PropertyWriter::u16(std::uint8_t id, std::uint16_t value, std::uint8_t type_code) {
    bytes_.push_back(id);
    bytes_.push_back(type_code);
    append_u16(bytes_, value);
    return *this;
}

PropertyWriter& PropertyWriter::u32(std::uint8_t id, std::uint32_t value, std::uint8_t type_code) {
    bytes_.push_back(id);
    bytes_.push_back(type_code);
    append_u32(bytes_, value);
    return *this;
}

// The two's-complement bits are kept, so -5 is written as FB FF FF FF.
PropertyWriter& PropertyWriter::i32(std::uint8_t id, std::int32_t value, std::uint8_t type_code) {
    return u32(id, static_cast<std::uint32_t>(value), type_code);
}

PropertyWriter& PropertyWriter::bare(std::uint8_t id, std::uint8_t type_code) {
    bytes_.push_back(id);
    bytes_.push_back(type_code);
    return *this;
}

PropertyWriter& PropertyWriter::opaque(std::uint8_t id, std::uint8_t type_code, std::span<const std::uint8_t> payload) {
    bytes_.push_back(id);
    bytes_.push_back(type_code);
    const std::uint64_t size = opaque_size(type_code);
    // A shorter payload is padded with zeros and a longer one is cut at the type's size, so the
    // block always has the size the type code implies.
    for (std::uint64_t i = 0; i < size; ++i) bytes_.push_back(i < payload.size() ? payload[i] : 0);
    return *this;
}

PropertyWriter& PropertyWriter::container(std::uint8_t id, const PropertyWriter& children, std::uint8_t type_code) {
    // The length counts the 4-byte length field plus the children, but not the id and type bytes:
    // 6 bytes of children give a length of 10, and no children give 4.
    return container_with_length(id, children, static_cast<std::uint32_t>(children.size() + 4), type_code);
}

PropertyWriter& PropertyWriter::container_with_length(std::uint8_t id, const PropertyWriter& children,
                                                      std::uint32_t length, std::uint8_t type_code) {
    bytes_.push_back(id);
    bytes_.push_back(type_code);
    append_u32(bytes_, length);
    // The children's bytes are copied in, so later changes to that writer do not reach this one.
    bytes_.insert(bytes_.end(), children.bytes().begin(), children.bytes().end());
    return *this;
}

PropertyWriter& PropertyWriter::raw(std::span<const std::uint8_t> bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

PropertyWriter utf16_units(const std::string& ascii) {
    PropertyWriter units;
    // Each character becomes a bare block whose id is the character and whose type is 0, so "Ab"
    // gives 41 00 62 00.
    for (char ch : ascii) units.bare(static_cast<std::uint8_t>(ch), 0x00);
    return units;
}

PropertyWriter reference_properties(const ReferenceSpec& reference) {
    PropertyWriter p;
    // Unset optionals are left out entirely, so a test can build a reference that lacks any of
    // properties 2, 4, 5 and 7; property 3 is always present.
    if (reference.chunk_type) p.u32(2, *reference.chunk_type);
    p.u16(3, 0);  // an unused property, as real references carry
    if (reference.offset) p.u32(4, *reference.offset);
    if (reference.parent_id) p.u32(5, *reference.parent_id);
    if (reference.shape_id) p.u32(7, *reference.shape_id);
    return p;
}

PropertyWriter page_chunk_properties(const PageSpec& page) {
    PropertyWriter p;
    p.u16(1, 0);
    PropertyWriter ids;
    // Each shape id is a 32-bit block with id 0 inside container 2; an empty list still writes the
    // container with length 4.
    for (std::uint32_t id : page.shape_ids) ids.u32(0, id);
    p.container(2, ids);
    if (page.master_property) p.u32(3, 0, 0x70);
    if (page.master_link) p.u32(13, *page.master_link, 0x68);
    if (page.name) p.container(15, utf16_units(*page.name));
    // An explicit kind wins; otherwise a master page gets 3 and any other page gets 1.
    p.u16(16, page.kind.value_or(page.master ? 3 : 1));
    return p;
}

PropertyWriter document_chunk_properties(std::uint32_t width_emu, std::uint32_t height_emu,
                                         const std::optional<std::vector<std::uint32_t>>& page_list) {
    PropertyWriter size;
    size.u32(1, width_emu).u32(2, height_emu);
    PropertyWriter p;
    // With a page list, property 1 holds its count and property 2 holds the ids as 0x70 blocks in
    // an 0xA0 container; without one, property 1 is a zero u16.
    if (page_list) {
        PropertyWriter ids;
        for (std::uint32_t id : *page_list) ids.u32(0, id, 0x70);
        p.u32(1, static_cast<std::uint32_t>(page_list->size())).container(2, ids, 0xA0);
    } else {
        p.u16(1, 0);
    }
    p.container(0x12, size);
    return p;
}

PropertyWriter item_chunk_properties(const ItemSpec& item) {
    PropertyWriter p;
    p.u16(1, 0);
    if (item.rect) {
        PropertyWriter edges;
        // Edges are written as signed values, so negative coordinates survive the round trip.
        edges.i32(1, item.rect->left).i32(2, item.rect->top).i32(3, item.rect->right).i32(4, item.rect->bottom);
        p.container(0x60, edges);
    }
    if (item.story_id) p.u32(0x27, *item.story_id);
    if (item.chain_position) p.u32(0x28, *item.chain_position);
    if (item.chunk_shape_id) p.u32(0x70, *item.chunk_shape_id);
    return p;
}

ContentsWriter::ContentsWriter(std::uint8_t version_marker, std::uint16_t format_version)
    : marker_(version_marker), format_version_(format_version) {
    // The default leading blocks: two 32-bit blocks with ids 1 and 2. set_leading_blocks replaces
    // them.
    leading_.u32(1, 0x132).u32(2, 0x131);
}

std::uint32_t ContentsWriter::add_chunk(const PropertyWriter& properties, std::optional<std::uint32_t> declared_length) {
    // Offsets count from the start of the stream, and chunks follow the 32-byte header directly,
    // so the first chunk sits at 32.
    const auto offset = static_cast<std::uint32_t>(kContentsHeaderSize + chunks_.size());
    // By default the length covers its own 4 bytes plus the properties: 10 bytes of properties
    // give 14. A declared length is written unchanged.
    append_u32(chunks_, declared_length.value_or(static_cast<std::uint32_t>(properties.size() + 4)));
    chunks_.insert(chunks_.end(), properties.bytes().begin(), properties.bytes().end());
    return offset;
}

std::uint32_t ContentsWriter::add_bytes(std::span<const std::uint8_t> bytes) {
    const auto offset = static_cast<std::uint32_t>(kContentsHeaderSize + chunks_.size());
    chunks_.insert(chunks_.end(), bytes.begin(), bytes.end());
    return offset;
}

void ContentsWriter::add_reference(const ReferenceSpec& reference) {
    list_children_.container(0, reference_properties(reference), kReferenceType);
    // Every list child increments children_, so a reference's id equals its position in the list.
    ++children_;
}

void ContentsWriter::add_list_child(std::uint8_t id, std::uint8_t type_code, const PropertyWriter& children) {
    list_children_.container(id, children, type_code);
    ++children_;
}

void ContentsWriter::add_placeholders(std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) list_children_.bare(0, kPlaceholderType);
    // Each placeholder takes an id; a count of 0 adds nothing.
    children_ += count;
}

std::uint32_t ContentsWriter::add_page(const PageSpec& page, std::optional<std::uint32_t> parent_id) {
    // The chunk is written first, so the reference's offset property holds the position where the
    // chunk actually lies.
    const std::uint32_t offset = add_chunk(page_chunk_properties(page));
    add_reference({.chunk_type = kPageType, .offset = offset, .parent_id = parent_id, .shape_id = {}});
    return offset;
}

std::uint32_t ContentsWriter::add_document_chunk(std::uint32_t width_emu, std::uint32_t height_emu,
                                                 const std::optional<std::vector<std::uint32_t>>& page_list) {
    const std::uint32_t offset = add_chunk(document_chunk_properties(width_emu, height_emu, page_list));
    add_reference({.chunk_type = kDocumentType, .offset = offset, .parent_id = {}, .shape_id = {}});
    return offset;
}

std::uint32_t ContentsWriter::add_item(std::uint32_t chunk_type, const ItemSpec& item) {
    const std::uint32_t offset = add_chunk(item_chunk_properties(item));
    add_reference({.chunk_type = chunk_type, .offset = offset, .parent_id = item.parent_id,
                   .shape_id = item.reference_shape_id});
    return offset;
}

// The trailer starts right after the last chunk byte.
std::uint64_t ContentsWriter::trailer_position() const { return kContentsHeaderSize + chunks_.size(); }

std::vector<std::uint8_t> ContentsWriter::build() const {
    std::vector<std::uint8_t> out;
    // The extra 6 bytes are the list block's id, type and length field.
    out.reserve(trailer_position() + leading_.size() + list_children_.size() + trailing_.size() + 6);
    // Twelve fixed header bytes with the marker third, then the format version at 12 and 13;
    // resize zero-fills the rest up to 32.
    const std::uint8_t head[] = {0xE8, 0xAC, marker_, 0x00, 0xE8, 0x03, 0x05, 0x01, 0, 0, 0, 0};
    for (const std::uint8_t b : head) out.push_back(b);
    append_u16(out, format_version_);
    out.resize(kContentsHeaderSize, 0);
    // The stored pointer is 4 less than the trailer position: with one 20-byte chunk the trailer
    // is at 52 and 48 is stored.
    put_u32(out, kTrailerPointerOffset, static_cast<std::uint32_t>(trailer_position() - 4));
    out.insert(out.end(), chunks_.begin(), chunks_.end());
    out.insert(out.end(), leading_.bytes().begin(), leading_.bytes().end());
    PropertyWriter list;
    // A length set through set_list_length replaces the computed one; the children are written the
    // same either way.
    if (list_length_) {
        list.container_with_length(3, list_children_, *list_length_, kListType);
    } else {
        list.container(3, list_children_, kListType);
    }
    out.insert(out.end(), list.bytes().begin(), list.bytes().end());
    out.insert(out.end(), trailing_.bytes().begin(), trailing_.bytes().end());
    return out;
}

void put_u32(std::vector<std::uint8_t>& bytes, std::uint64_t offset, std::uint32_t value) {
    // A write needing bytes past the end is dropped silently; comparing the size minus the offset
    // avoids overflow in offset + 4.
    if (offset > bytes.size() || bytes.size() - offset < 4) return;
    for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void set_trailer_pointer(std::vector<std::uint8_t>& contents, std::uint32_t value) {
    // Works on a stream already built, overwriting the pointer at byte 26.
    put_u32(contents, kTrailerPointerOffset, value);
}

}  // namespace tw::testsupport
