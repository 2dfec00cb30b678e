/*
 * Lays out Office Drawing records byte by byte, little-endian, in one growing buffer. open()
 * writes a container header with version 0xF and a zero length, and pushes the header's position
 * onto a stack. close() pops the innermost container and patches in the number of bytes written
 * since that header, so opens and closes must nest. atom() and the shape helpers write finished
 * records at the current end, inside whatever container is open. shape(), picture_store() and
 * drawing_stream() build whole containers from specs, and finish() closes whatever is still open
 * and hands the buffer over.
 */
#include "testsupport/escher_writer/escher_writer.h"

#include <algorithm>

namespace tw::testsupport {

namespace {

void append_u16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void append_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF));
}

void patch_u32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF);
}

// Sixteen bytes in left, top, right, bottom order; negative coordinates are written as their
// two's-complement bits.
std::vector<std::uint8_t> rect_bytes(WriterRect r) {
    std::vector<std::uint8_t> data;
    for (std::int32_t v : {r.left, r.top, r.right, r.bottom}) append_u32(data, static_cast<std::uint32_t>(v));
    return data;
}

}  // namespace

// Six bytes: the id, type code 0x20, then the value low byte first, so block_u32(1, 0x01020304) is
// 01 20 04 03 02 01.
std::vector<std::uint8_t> block_u32(std::uint8_t id, std::uint32_t value) {
    std::vector<std::uint8_t> b{id, 0x20};
    append_u32(b, value);
    return b;
}

std::vector<std::uint8_t> block_u16(std::uint8_t id, std::uint16_t value) {
    std::vector<std::uint8_t> b{id, 0x10};
    append_u16(b, value);
    return b;
}

// Nothing ties type_code to the payload's length, so a block whose size disagrees with its code
// can be made on purpose.
std::vector<std::uint8_t> block_raw(std::uint8_t id, std::uint8_t type_code, Bytes payload) {
    std::vector<std::uint8_t> b(2 + payload.size());
    b[0] = id;
    b[1] = type_code;
    std::copy(payload.begin(), payload.end(), b.begin() + 2);
    return b;
}

std::vector<std::uint8_t> concat(std::initializer_list<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

void EscherWriter::put_u16(std::uint16_t v) { append_u16(out_, v); }
void EscherWriter::put_u32(std::uint32_t v) { append_u32(out_, v); }

// The first word is the instance shifted left four with version 0xF below it; the cast keeps only
// the low twelve bits of the instance, so instance 2 gives the bytes 0x2F, 0x00.
EscherWriter& EscherWriter::open(std::uint16_t type, std::uint16_t instance,
                                 std::optional<std::uint32_t> declared_length) {
    open_.push_back(Open{out_.size(), declared_length.has_value()});
    put_u16(static_cast<std::uint16_t>((instance << 4) | 0xF));
    put_u16(type);
    put_u32(declared_length.value_or(0));
    return *this;
}

EscherWriter& EscherWriter::close() {
    // A close with nothing open does nothing, so an extra close() cannot underflow the stack.
    if (open_.empty()) return *this;
    const Open o = open_.back();
    open_.pop_back();
    // The length counts everything after the 8-byte header, whose length field sits four bytes in.
    // A shape container at offset 8, closed with the buffer at 27 bytes, gets 27 - 8 - 8 = 11. A
    // declared length is left as written.
    if (!o.length_declared) patch_u32(out_, o.header_at + 4, static_cast<std::uint32_t>(out_.size() - o.header_at - 8));
    return *this;
}

EscherWriter& EscherWriter::atom(std::uint16_t type, Bytes data, std::uint16_t instance,
                                 std::optional<std::uint32_t> declared_length) {
    put_u16(static_cast<std::uint16_t>(instance << 4));
    put_u16(type);
    put_u32(declared_length.value_or(static_cast<std::uint32_t>(data.size())));
    out_.insert(out_.end(), data.begin(), data.end());
    return *this;
}

EscherWriter& EscherWriter::header(std::uint16_t type, std::uint32_t length, std::uint16_t version_instance) {
    // The first word is written as given, unlike open() and atom(), so the caller packs version
    // and instance itself.
    put_u16(version_instance);
    put_u16(type);
    put_u32(length);
    return *this;
}

EscherWriter& EscherWriter::raw(Bytes bytes) {
    out_.insert(out_.end(), bytes.begin(), bytes.end());
    return *this;
}

EscherWriter& EscherWriter::group_rect(WriterRect r) { return atom(kEscherGroupRect, rect_bytes(r)); }
EscherWriter& EscherWriter::child_anchor(WriterRect r) { return atom(kEscherChildAnchor, rect_bytes(r)); }

EscherWriter& EscherWriter::shape_atom(std::uint32_t spid, bool group, std::uint32_t extra_flags) {
    std::vector<std::uint8_t> data;
    append_u32(data, spid);
    // The group bit, plus the have-spt and have-anchor bits.
    append_u32(data, (group ? 0x0A01u : 0x0A00u) | extra_flags);
    // Group shapes get instance 0 and all others instance 1; extra_flags, such as
    // kShapeFlagBackground, is or-ed onto the fixed bits.
    return atom(kEscherShapeAtom, data, /*instance=*/group ? 0 : 1);
}

EscherWriter& EscherWriter::properties(const std::vector<EscherProperty>& entries, std::uint16_t type,
                                       std::optional<std::uint16_t> instance) {
    std::vector<std::uint8_t> data;
    // Each entry takes six bytes, id then value, so two entries make 12 bytes and, by default,
    // instance 2.
    for (const auto& e : entries) {
        append_u16(data, e.id);
        append_u32(data, e.value);
    }
    return atom(type, data, instance.value_or(static_cast<std::uint16_t>(entries.size())));
}

EscherWriter& EscherWriter::client_record(std::uint16_t type, Bytes blocks,
                                          std::optional<std::uint32_t> declared_list_length) {
    std::vector<std::uint8_t> data;
    // The default list length counts its own four bytes, so one six-byte block_u32 gives 10. A
    // declared value replaces it without changing the blocks.
    append_u32(data, declared_list_length.value_or(static_cast<std::uint32_t>(blocks.size() + 4)));
    data.insert(data.end(), blocks.begin(), blocks.end());
    return atom(type, data);
}

EscherWriter& EscherWriter::client_anchor(WriterRect r, std::uint8_t edges) {
    const std::int32_t values[4] = {r.left, r.top, r.right, r.bottom};
    std::vector<std::uint8_t> blocks;
    // Bit n of edges writes a block with id n + 1 holding the matching edge. A mask of 0x05 writes
    // left as id 1 and right as id 3; bits above 3 are ignored.
    for (std::uint8_t edge = 0; edge < 4; ++edge) {
        if ((edges & (1u << edge)) == 0) continue;
        const auto block = block_u32(static_cast<std::uint8_t>(edge + 1), static_cast<std::uint32_t>(values[edge]));
        blocks.insert(blocks.end(), block.begin(), block.end());
    }
    return client_record(kEscherClientAnchor, blocks);
}

EscherWriter& EscherWriter::client_data(std::uint32_t id) {
    return client_record(kEscherClientData, block_u32(1, id));
}

EscherWriter& EscherWriter::client_textbox(std::uint32_t id) {
    return client_record(kEscherClientTextbox, block_u32(1, id));
}

EscherWriter& EscherWriter::shape(const ShapeSpec& spec) {
    open(kEscherShape);
    shape_atom(spec.spid, spec.group, spec.extra_flags);
    std::vector<EscherProperty> props;
    // Rotation is written as its two's-complement bits, and the two picture ids carry bit 0x4000
    // in their property id.
    if (spec.rotation) props.push_back({kPropRotation, static_cast<std::uint32_t>(*spec.rotation)});
    if (spec.picture_id) props.push_back({kPropPicture | 0x4000, *spec.picture_id});
    if (spec.fill_picture_id) props.push_back({kPropFillPicture | 0x4000, *spec.fill_picture_id});
    props.insert(props.end(), spec.extra_properties.begin(), spec.extra_properties.end());
    if (!props.empty()) properties(props);
    if (spec.group_rect) group_rect(*spec.group_rect);
    if (spec.child_anchor) child_anchor(*spec.child_anchor);
    if (spec.anchor) client_anchor(*spec.anchor, spec.anchor_edges);
    if (spec.client_id) client_data(*spec.client_id);
    if (spec.textbox_id) client_textbox(*spec.textbox_id);
    return close();
}

EscherWriter& EscherWriter::picture_store(const std::vector<StoreEntrySpec>& entries) {
    open(kEscherDrawingGroup);
    open(kEscherBlipStore, static_cast<std::uint16_t>(entries.size()));
    for (const StoreEntrySpec& entry : entries) {
        // Windows and Mac types, a 16-byte identifier, a tag, then size, reference count, offset and four bytes
        // of name and flags.
        std::vector<std::uint8_t> data{entry.windows_type, entry.windows_type};
        // Pads the entry to 18 bytes, so the 16-byte identifier after the two type bytes is filled
        // with 0xA5.
        data.resize(18, 0xA5);
        append_u16(data, 0xFF);
        append_u32(data, entry.size);
        // The reference count is 1 for a live picture and 0 when size is 0. Each entry is 36
        // bytes, and its atom's instance is windows_type.
        append_u32(data, entry.size == 0 ? 0 : 1);
        append_u32(data, entry.offset);
        append_u32(data, 0);
        atom(kEscherStoreEntry, data, entry.windows_type);
    }
    // Closes the store, then the drawing group; both were opened here, so any container the caller
    // left open stays open.
    close();
    return close();
}

std::vector<std::uint8_t> EscherWriter::finish() {
    while (!open_.empty()) close();
    return std::move(out_);
}

std::vector<std::uint8_t> drawing_stream(const std::vector<std::vector<ShapeSpec>>& drawings,
                                         const std::optional<std::vector<StoreEntrySpec>>& store) {
    EscherWriter w;
    if (store) w.picture_store(*store);
    // Shape ids run on from 0x400 across all drawings. With two shapes in the first drawing, its
    // patriarch is 0x400, the shapes are 0x401 and 0x402, and the next drawing's patriarch is
    // 0x403.
    std::uint32_t spid = 0x400;
    for (const auto& shapes : drawings) {
        w.open(kEscherDrawing);
        std::vector<std::uint8_t> drawing_atom;
        // The count includes the patriarch, and the second value is the patriarch's id, read
        // before the counter is incremented.
        append_u32(drawing_atom, static_cast<std::uint32_t>(shapes.size() + 1));
        append_u32(drawing_atom, spid);
        w.atom(0xF008, drawing_atom);
        w.open(kEscherGroup);
        ShapeSpec patriarch;
        patriarch.group = true;
        patriarch.spid = spid++;
        patriarch.group_rect = WriterRect{0, 0, 0, 0};
        w.shape(patriarch);
        for (ShapeSpec s : shapes) {
            // An explicit spid is kept, yet the counter still advances, so later default ids don't
            // depend on which shapes set their own.
            if (s.spid == 0) s.spid = spid;
            ++spid;
            w.shape(s);
        }
        w.close();
        w.close();
    }
    return w.finish();
}

}  // namespace tw::testsupport
