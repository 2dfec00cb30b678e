#include "mspub/pictures/bitmap.h"

#include <algorithm>
#include <array>

namespace tw {
namespace {

constexpr std::uint64_t kFileHeaderSize = 14;
// Bitmaps shorter than this cannot hold a usable header and any pixels; records this short are refused whole.
constexpr std::uint64_t kMinimumBitmapBytes = 50;
constexpr std::uint32_t kCoreHeaderSize = 12;   // the oldest header: 16-bit sizes, no colour count, 3-byte palette
constexpr std::uint32_t kInfoHeaderSize = 40;
// The header sizes bitmaps are written with: the 40-byte header, its V2 and V3 extensions with the masks inside,
// the 64-byte variant of the OS/2 2.x header, V4 and V5. All start with the 40-byte layout.
constexpr std::array<std::uint32_t, 6> kInfoHeaderSizes{40, 52, 56, 64, 108, 124};
constexpr std::uint32_t kMaxPaletteEntries = 256;
// A 40-byte header keeps its channel masks after itself: three for BI_BITFIELDS, four for BI_ALPHABITFIELDS.
constexpr std::uint32_t kBitfields = 3;
constexpr std::uint32_t kAlphaBitfields = 6;

// Palette entries the pixels refer to: the stored count when there is one (or the pixels are direct colour,
// where a stored palette only helps display), otherwise every index the bit depth allows.
std::uint32_t palette_entries(std::uint16_t bit_count, std::uint32_t colours_used) {
    if (colours_used != 0 || bit_count > 8) return std::min(colours_used, kMaxPaletteEntries);
    // A bit count of 0 marks JPEG or PNG pixels, which have no palette.
    if (bit_count == 0) return 0;
    return std::uint32_t{1} << bit_count;
}

}  // namespace

std::optional<std::uint32_t> bmp_pixel_offset(Bytes dib) {
    if (dib.size() < kMinimumBitmapBytes) return std::nullopt;
    const std::uint32_t header_size = read_u32le(dib, 0).value_or(0);
    if (header_size == kCoreHeaderSize) {
        const std::uint16_t bit_count = read_u16le(dib, 10).value_or(0);
        const std::uint32_t entries = palette_entries(bit_count, 0);
        return static_cast<std::uint32_t>(kFileHeaderSize + header_size + 3 * entries);
    }
    // A header of a size no bitmap header has is still rebuilt, so its bytes are not lost: it is read as the
    // 40-byte header it most likely is. A known header longer than what is left belongs to a cut record, whose
    // shorter file is kept too; the fields read below all lie within the first 50 bytes.
    const bool known_size =
        std::find(kInfoHeaderSizes.begin(), kInfoHeaderSizes.end(), header_size) != kInfoHeaderSizes.end();
    const std::uint32_t laid_out_size = known_size ? header_size : kInfoHeaderSize;
    const std::uint16_t bit_count = read_u16le(dib, 14).value_or(0);
    const std::uint32_t compression = read_u32le(dib, 16).value_or(0);
    const std::uint32_t colours_used = read_u32le(dib, 32).value_or(0);
    std::uint32_t masks = 0;
    if (header_size == kInfoHeaderSize && compression == kBitfields) masks = 12;
    if (header_size == kInfoHeaderSize && compression == kAlphaBitfields) masks = 16;
    // At most 14 + 124 + 16 + 1024: no overflow.
    return static_cast<std::uint32_t>(kFileHeaderSize + laid_out_size + masks +
                                      4 * palette_entries(bit_count, colours_used));
}

std::optional<std::vector<std::uint8_t>> rebuild_bmp(Bytes dib) {
    const std::optional<std::uint32_t> pixel_offset = bmp_pixel_offset(dib);
    if (!pixel_offset) return std::nullopt;
    const std::uint64_t total = kFileHeaderSize + dib.size();
    const std::uint32_t file_size = total > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(total);

    std::vector<std::uint8_t> file;
    file.reserve(static_cast<std::size_t>(total));
    auto put_u32 = [&file](std::uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8) file.push_back(static_cast<std::uint8_t>(value >> shift));
    };
    file.push_back('B');
    file.push_back('M');
    put_u32(file_size);
    put_u32(0);
    put_u32(*pixel_offset);
    file.insert(file.end(), dib.begin(), dib.end());
    return file;
}

}  // namespace tw
