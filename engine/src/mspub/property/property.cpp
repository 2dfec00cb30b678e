/*
 * Decodes one property block from a byte offset. payload_form maps each type code to a payload
 * shape. read_property_block reads the id and type-code bytes, then sizes the payload by that
 * shape: a 16- or 32-bit scalar copied into value, a fixed opaque run, or a 32-bit length for
 * containers. is_container_type and carries_scalar answer from the same table, so callers and the
 * reader agree on which codes hold children or scalars. A code missing from the table has no
 * payload, so its block is just its two header bytes.
 */
#include "mspub/property/property.h"

namespace tw {
namespace {

enum class PayloadForm { None, U16, U32, Opaque8, Opaque16, Opaque24, Container };

PayloadForm payload_form(std::uint8_t type_code) {
    switch (type_code) {
        case 0x07: case 0x10: case 0x12: case 0x18: case 0x1A:
            return PayloadForm::U16;
        case 0x20: case 0x22: case 0x58: case 0x68: case 0x70: case 0xB8:
            return PayloadForm::U32;
        case 0x28: return PayloadForm::Opaque8;
        case 0x38: return PayloadForm::Opaque16;
        case 0x48: return PayloadForm::Opaque24;
        case 0x80: case 0x82: case 0x88: case 0x8A: case 0x90: case 0x98: case 0xA0: case 0xC0:
            return PayloadForm::Container;
        default: return PayloadForm::None;
    }
}

// A container's length counts from its own first byte; anything shorter than the field itself means "empty".
constexpr std::uint32_t kMinContainerLength = 4;

}  // namespace

bool is_container_type(std::uint8_t type_code) { return payload_form(type_code) == PayloadForm::Container; }

bool carries_scalar(std::uint8_t type_code) {
    const PayloadForm form = payload_form(type_code);
    return form == PayloadForm::U16 || form == PayloadForm::U32;
}

std::optional<PropertyBlock> read_property_block(Bytes data, std::uint64_t p) {
    const auto id = read_u8(data, p);
    // start comes from checked_add, so an offset near the top of the 64-bit range is refused
    // rather than wrapping; once the id at p was read, p + 1 cannot wrap.
    const auto start = checked_add(p, 2);
    if (!id || !start) return std::nullopt;
    const auto type_code = read_u8(data, p + 1);
    if (!type_code) return std::nullopt;

    // end begins equal to start, which is already the right answer for the None form.
    PropertyBlock block{.id = *id, .type_code = *type_code, .start = *start, .end = *start, .value = 0};
    // fixed sets end only after checking that size payload bytes fit after start; the scalar cases
    // read first, so a short scalar is refused by that read.
    auto fixed = [&](std::uint64_t size) -> std::optional<PropertyBlock> {
        if (!in_bounds(data, block.start, size)) return std::nullopt;
        block.end = block.start + size;
        return block;
    };
    switch (payload_form(block.type_code)) {
        case PayloadForm::None: return block;
        case PayloadForm::U16: {
            const auto v = read_u16le(data, block.start);
            if (!v) return std::nullopt;
            block.value = *v;
            return fixed(2);
        }
        case PayloadForm::U32: {
            const auto v = read_u32le(data, block.start);
            if (!v) return std::nullopt;
            block.value = *v;
            return fixed(4);
        }
        case PayloadForm::Opaque8: return fixed(8);
        case PayloadForm::Opaque16: return fixed(16);
        case PayloadForm::Opaque24: return fixed(24);
        case PayloadForm::Container: {
            const auto length = read_u32le(data, block.start);
            if (!length) return std::nullopt;
            // Declared lengths 0 through 4 all become 4, so the block covers only its length
            // field: at start 2, length 1 gives end 6, while length 6 gives end 8.
            const std::uint64_t declared = *length < 5 ? kMinContainerLength : *length;
            // start + declared cannot wrap: start < data.size() and declared < 2^32.
            const std::uint64_t end = block.start + declared;
            // An overlong container is kept, not refused: 1000 declared bytes at start 2 in 8
            // bytes of data give end 8.
            block.end = end < data.size() ? end : data.size();
            return block;
        }
    }
    // Reached only if a PayloadForm lacks a case above; it gives the function a return on every
    // path.
    return std::nullopt;
}

}  // namespace tw
