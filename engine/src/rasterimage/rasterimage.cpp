/*
 * Picks a reader for a stored picture by its first bytes: the PNG signature leads to prepare_png,
 * the two leading bytes tested below to prepare_jpeg, anything else to a refusal.
 */
#include "rasterimage/rasterimage.h"

#include <algorithm>
#include <array>

#include "rasterimage/picture_formats.h"
#include "rasterimage/raster_texts.h"

namespace tw {

namespace {

constexpr std::array<std::uint8_t, 8> kPngSignature{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
constexpr std::size_t kShortestPicture = 16;

}  // namespace

std::expected<PdfImage, std::string> prepare_pdf_image(Bytes picture) {
    // At least sixteen bytes, so both prefix tests read within bounds.
    if (picture.size() < kShortestPicture) return std::unexpected(std::string(raster_texts::kTooShort));
    if (std::ranges::equal(picture.first(kPngSignature.size()), kPngSignature)) {
        return raster_detail::prepare_png(picture);
    }
    if (picture[0] == 0xFF && picture[1] == 0xD8) return raster_detail::prepare_jpeg(picture);
    return std::unexpected(std::string(raster_texts::kOtherFormat));
}

}  // namespace tw
