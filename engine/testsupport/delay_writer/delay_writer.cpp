/*
 * Builds delay-stream test data and bitmap bytes. DelayStreamWriter appends records, each an
 * 8-byte header (the instance shifted into the upper 12 bits of a 16-bit word, the type, a 32-bit
 * length) followed by data. image and metafile wrap a payload in a picture header whose size
 * picture_header_size derives from type and instance. make_dib builds a DIB on its own, with
 * header, grey palette and filler pixel rows, and reports how many palette entries it wrote and
 * where the pixels begin.
 */
#include "testsupport/delay_writer/delay_writer.h"

#include <algorithm>
#include <cstdlib>

namespace tw::testsupport {
namespace {

void put_u16(std::vector<std::uint8_t>& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// Identifier bytes: recognisable filler, different for the first and the second identifier.
void put_identifiers(std::vector<std::uint8_t>& out, std::uint64_t count) {
    // Bytes count up from 0xA0, so a test can see where the identifiers end and the tag or fields
    // begin.
    for (std::uint64_t i = 0; i < count; ++i) out.push_back(static_cast<std::uint8_t>(0xA0 + i));
}

}  // namespace

// The instance each type uses when it carries one identifier; the two JPEG types share a value,
// and unknown types give 0.
std::uint16_t single_id_instance(std::uint16_t type) {
    switch (type) {
        case kBlipEmf: return 0x3D4;
        case kBlipWmf: return 0x216;
        case kBlipPict: return 0x542;
        case kBlipJpeg:
        case kBlipJpegCmyk: return 0x46A;
        case kBlipPng: return 0x6E0;
        case kBlipDib: return 0x7A8;
        case kBlipTiff: return 0x6E4;
        default: return 0;
    }
}

bool is_metafile_type(std::uint16_t type) { return type == kBlipEmf || type == kBlipWmf || type == kBlipPict; }

std::uint64_t picture_header_size(std::uint16_t type, std::uint16_t instance) {
    const bool jpeg = type == kBlipJpeg || type == kBlipJpegCmyk;
    // JPEG types also treat 0x6E2 as single. The size is 16 or 32 identifier bytes plus 34
    // metafile fields or 1 tag byte: PNG at 0x6E0 gives 17, PNG at any other instance 33, EMF at
    // 0x3D4 50.
    const bool single = instance == single_id_instance(type) || (jpeg && instance == 0x6E2);
    return (single ? 16 : 32) + (is_metafile_type(type) ? 34 : 1);
}

DelayStreamWriter& DelayStreamWriter::record(std::uint16_t type, std::uint16_t instance, Bytes data,
                                             std::optional<std::uint32_t> length) {
    // The instance fills the upper 12 bits with the low 4 left zero; bits above 12 are lost in the
    // 16-bit cast.
    put_u16(stream_, static_cast<std::uint16_t>(instance << 4));
    put_u16(stream_, type);
    // A given length is written as it is while the full data still follows, so a record can claim
    // more or fewer bytes than it has.
    put_u32(stream_, length.value_or(static_cast<std::uint32_t>(data.size())));
    stream_.insert(stream_.end(), data.begin(), data.end());
    return *this;
}

DelayStreamWriter& DelayStreamWriter::image(std::uint16_t type, std::uint16_t instance, Bytes payload,
                                            std::optional<std::uint32_t> length) {
    std::vector<std::uint8_t> data;
    // Identifier bytes fill the header except its last byte, the 0xFF tag: PNG at 0x6E0 gets 16
    // identifiers then the tag.
    put_identifiers(data, picture_header_size(type, instance) - 1);
    data.push_back(0xFF);  // tag
    data.insert(data.end(), payload.begin(), payload.end());
    return record(type, instance, data, length);
}

DelayStreamWriter& DelayStreamWriter::metafile(std::uint16_t type, std::uint16_t instance,
                                               const MetafileHeaderFields& fields, Bytes payload,
                                               std::optional<std::uint32_t> length) {
    std::vector<std::uint8_t> data;
    // 34 bytes of fields follow the identifiers: 4 uncompressed size, 16 bounds, 8 size, 4
    // compressed size, and 1 byte each for compression and filter.
    put_identifiers(data, picture_header_size(type, instance) - 34);
    put_u32(data, fields.uncompressed_size);
    for (std::uint32_t bound : {0u, 0u, 1000u, 800u}) put_u32(data, bound);  // bounds
    put_u32(data, 1000 * 12700);  // size in EMU
    put_u32(data, 800 * 12700);
    put_u32(data, fields.compressed_size);
    data.push_back(fields.compression);
    data.push_back(fields.filter);
    data.insert(data.end(), payload.begin(), payload.end());
    return record(type, instance, data, length);
}

DelayStreamWriter& DelayStreamWriter::raw(Bytes bytes) {
    stream_.insert(stream_.end(), bytes.begin(), bytes.end());
    return *this;
}

Dib make_dib(const DibSpec& spec) {
    Dib dib;
    std::vector<std::uint8_t>& out = dib.bytes;
    // A 12-byte header selects the form with 16-bit width and height and no compression or colour
    // fields.
    const bool core = spec.header_size == 12;
    put_u32(out, spec.header_size);
    if (core) {
        put_u16(out, static_cast<std::uint16_t>(spec.width));
        put_u16(out, static_cast<std::uint16_t>(spec.height));
        put_u16(out, 1);
        put_u16(out, spec.bit_count);
    } else {
        put_u32(out, static_cast<std::uint32_t>(spec.width));
        put_u32(out, static_cast<std::uint32_t>(spec.height));
        put_u16(out, 1);
        put_u16(out, spec.bit_count);
        put_u32(out, spec.compression);
        put_u32(out, 0);     // image size (may be 0 for uncompressed pixels)
        put_u32(out, 2835);  // 72 dpi
        put_u32(out, 2835);
        put_u32(out, spec.colours_used);
        put_u32(out, 0);  // important colours
        // V2 and later: the masks sit inside the header; then filler (colour space, endpoints, gamma, intent).
        const std::uint32_t masks[] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
        // The loop pads the header after its 40 fixed bytes: four masks first, except for size 64,
        // then zeros. A 40-byte header adds nothing, and 108 gets masks then 52 zero bytes.
        for (std::uint32_t i = 0; out.size() < spec.header_size; ++i) {
            if (i < 4 && spec.header_size != 64) {
                put_u32(out, masks[i]);
            } else {
                put_u32(out, 0);
            }
        }
        // Trims any overshoot: a header_size of 54 reaches 56 in the loop and is cut back to 54;
        // sizes below 40 cut fixed fields too.
        out.resize(spec.header_size);
        // A 40-byte header with compression 3 is followed by three masks, placed before the
        // palette.
        if (spec.header_size == 40 && spec.compression == 3) {
            for (int i = 0; i < 3; ++i) put_u32(out, masks[i]);
        }
    }

    std::uint32_t entries = 0;
    // At 1 to 8 bits a non-zero colours_used wins (never for the 12-byte form), else 2 to the bit
    // count; above 8 bits only colours_used counts. The cap is 256: 4 bits with no colours_used
    // gives 16.
    if (spec.bit_count >= 1 && spec.bit_count <= 8) {
        entries = (!core && spec.colours_used != 0) ? spec.colours_used : (1u << spec.bit_count);
    } else if (!core) {
        entries = spec.colours_used;
    }
    entries = std::min<std::uint32_t>(entries, 256);
    dib.palette_entries = entries;
    for (std::uint32_t i = 0; i < entries; ++i) {
        // A grey ramp from 0 to 255: 16 entries give 0, 17, 34 and up to 255. The max keeps a
        // single entry from dividing by zero.
        const auto grey = static_cast<std::uint8_t>(i * 255 / std::max<std::uint32_t>(entries - 1, 1));
        out.push_back(grey);
        out.push_back(grey);
        out.push_back(grey);
        // The 12-byte form uses 3-byte triples; the others add a fourth zero byte.
        if (!core) out.push_back(0);
    }

    dib.pixels_at = static_cast<std::uint32_t>(out.size());
    // Rows are padded to 4 bytes: width 3 at 24 bits is 72 bits, 12 bytes; width 5 at 1 bit is 5
    // bits, 4 bytes. abs makes a negative width or height give the same sizes.
    const std::uint64_t row_bits = std::uint64_t{static_cast<std::uint32_t>(std::abs(spec.width))} * spec.bit_count;
    const std::uint64_t row_bytes = (row_bits + 31) / 32 * 4;
    const std::uint64_t rows = static_cast<std::uint32_t>(std::abs(spec.height));
    // Pixel bytes are filler that wraps at 256, so a test can tell them from header and palette
    // bytes.
    for (std::uint64_t i = 0; i < row_bytes * rows; ++i) out.push_back(static_cast<std::uint8_t>(i * 37));
    return dib;
}

}  // namespace tw::testsupport
