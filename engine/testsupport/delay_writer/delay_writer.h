#pragma once
// Builds the delayed drawing stream (EscherDelayStm) for tests: picture records of every type, with one or two
// identifiers ahead of the picture, metafile records with their 34-byte metafile header, and any other record or
// stray bytes between them. Compressed metafile payloads are supplied by the caller (the tests use zlib).
//
//   tw::testsupport::DelayStreamWriter w;
//   w.image(tw::testsupport::kBlipPng, tw::testsupport::single_id_instance(kBlipPng), png_bytes);
//   w.metafile(kBlipEmf, 0x3D4, {.uncompressed_size = 1000, .compressed_size = 120}, deflated);
//   std::vector<std::uint8_t> stream = w.take();
//
// Also lays out device-independent bitmaps (header, masks, palette, pixels) for bitmap records.

#include <cstdint>
#include <optional>
#include <vector>

#include "common/byte_reader.h"

namespace tw::testsupport {

// Picture record types.
inline constexpr std::uint16_t kBlipEmf = 0xF01A;
inline constexpr std::uint16_t kBlipWmf = 0xF01B;
inline constexpr std::uint16_t kBlipPict = 0xF01C;
inline constexpr std::uint16_t kBlipJpeg = 0xF01D;
inline constexpr std::uint16_t kBlipPng = 0xF01E;
inline constexpr std::uint16_t kBlipDib = 0xF01F;
inline constexpr std::uint16_t kBlipTiff = 0xF029;
inline constexpr std::uint16_t kBlipJpegCmyk = 0xF02A;

// The instance that marks a record with one identifier; the one after it marks two.
std::uint16_t single_id_instance(std::uint16_t type);
inline std::uint16_t double_id_instance(std::uint16_t type) {
    return static_cast<std::uint16_t>(single_id_instance(type) + 1);
}
bool is_metafile_type(std::uint16_t type);
// Bytes ahead of the picture for this type and instance: 16 or 32 identifier bytes, then a tag byte or the
// 34-byte metafile header. JPEG records take one identifier for instance 0x46A and for 0x6E2.
std::uint64_t picture_header_size(std::uint16_t type, std::uint16_t instance);

struct MetafileHeaderFields {
    std::uint32_t uncompressed_size = 0;
    std::uint32_t compressed_size = 0;
    std::uint8_t compression = 0x00;  // 0x00 DEFLATE, 0xFE stored
    std::uint8_t filter = 0xFE;
};

class DelayStreamWriter {
public:
    // A record with any header. The stored length is data's size unless given (a length past the data makes a
    // record that runs past the end of the stream when it is the last one).
    DelayStreamWriter& record(std::uint16_t type, std::uint16_t instance, Bytes data,
                              std::optional<std::uint32_t> length = std::nullopt);
    // An image or bitmap record: identifiers and tag byte as the instance asks, then the payload.
    DelayStreamWriter& image(std::uint16_t type, std::uint16_t instance, Bytes payload,
                             std::optional<std::uint32_t> length = std::nullopt);
    // A metafile record: identifiers as the instance asks, the metafile header, then the payload as given.
    DelayStreamWriter& metafile(std::uint16_t type, std::uint16_t instance, const MetafileHeaderFields& fields,
                                Bytes payload, std::optional<std::uint32_t> length = std::nullopt);
    // Bytes that are not a whole record (a cut header, padding).
    DelayStreamWriter& raw(Bytes bytes);

    const std::vector<std::uint8_t>& data() const { return stream_; }
    std::vector<std::uint8_t> take() { return std::move(stream_); }

private:
    std::vector<std::uint8_t> stream_;
};

// A device-independent bitmap as a bitmap record holds it.
struct DibSpec {
    std::uint32_t header_size = 40;  // 12 (core header), 40, 52, 56, 64, 108 or 124
    std::int32_t width = 4;
    std::int32_t height = 3;
    std::uint16_t bit_count = 24;
    std::uint32_t compression = 0;   // 3 adds three masks after a 40-byte header (inside the larger ones)
    std::uint32_t colours_used = 0;  // stored count; the palette written follows the usual rules
};

struct Dib {
    std::vector<std::uint8_t> bytes;
    std::uint32_t pixels_at = 0;  // where the pixel rows start in bytes
    std::uint32_t palette_entries = 0;
};

// Header, masks, palette (3-byte entries for the core header, else 4) and pixel rows padded to 4 bytes.
Dib make_dib(const DibSpec& spec);

}  // namespace tw::testsupport
