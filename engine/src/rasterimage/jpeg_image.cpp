// A JPEG goes into the PDF exactly as stored; all that is read is its frame header, for the size, the precision
// and the number of colour channels. The marker scan stops at the first start of scan: a frame header comes
// before it in every decodable file, and what follows is entropy-coded data, not markers.

#include <string>

#include "common/text_format.h"
#include "rasterimage/picture_formats.h"
#include "rasterimage/raster_texts.h"

namespace tw::raster_detail {

namespace {

constexpr std::uint8_t kPrefix = 0xFF;
constexpr std::uint8_t kStartOfScan = 0xDA;
constexpr std::uint8_t kTem = 0x01;
constexpr std::uint8_t kFirstStandalone = 0xD0;  // RST0 to RST7 and SOI carry no segment
constexpr std::uint8_t kLastStandalone = 0xD8;

// SOF0 to SOF15, less DHT (C4), JPG (C8) and DAC (CC), which share the range but are not frame headers.
bool is_start_of_frame(std::uint8_t marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

std::expected<PdfImage, std::string> read_frame_header(Bytes jpeg, std::uint64_t at) {
    // Marker (2), segment length (2), precision (1), height (2), width (2), component count (1).
    if (!in_bounds(jpeg, at, 10)) return std::unexpected(std::string(raster_texts::kJpegHeaderTruncated));
    const std::uint8_t precision = jpeg[at + 4];
    const std::uint16_t height = *read_u16be(jpeg, at + 5);
    const std::uint16_t width = *read_u16be(jpeg, at + 7);
    const std::uint8_t components = jpeg[at + 9];
    if (precision != 8) return std::unexpected(fill_numbers(raster_texts::kJpegPrecision, {precision}));
    if (components == 4) return std::unexpected(std::string(raster_texts::kJpegCmyk));
    if (components != 1 && components != 3) {
        return std::unexpected(fill_numbers(raster_texts::kJpegChannels, {components}));
    }
    if (width == 0 || height == 0) return std::unexpected(std::string(raster_texts::kJpegZeroSize));

    PdfImage image;
    image.data = ImageBytes::borrowed({jpeg});
    image.width = width;
    image.height = height;
    image.grey = components == 1;
    image.filter = PdfImageFilter::Dct;
    image.alpha_filter = PdfImageFilter::Flate;
    image.bits = 8;
    return image;
}

}  // namespace

std::expected<PdfImage, std::string> prepare_jpeg(Bytes jpeg) {
    std::uint64_t at = 2;  // after SOI
    // Every step advances by at least one byte, so the walk ends.
    while (in_bounds(jpeg, at, 4)) {
        if (jpeg[at] != kPrefix) {
            ++at;
            continue;
        }
        const std::uint8_t marker = jpeg[at + 1];
        if (marker == kPrefix) {
            // A fill byte: any number of them may stand before a marker, so step over one and look again, and
            // the last FF of the run is read as the marker's prefix.
            ++at;
            continue;
        }
        if (marker == kTem || (marker >= kFirstStandalone && marker <= kLastStandalone)) {
            at += 2;
            continue;
        }
        if (marker == kStartOfScan) break;
        if (is_start_of_frame(marker)) return read_frame_header(jpeg, at);
        at += 2 + std::uint64_t{*read_u16be(jpeg, at + 2)};
    }
    return std::unexpected(std::string(raster_texts::kJpegNoHeader));
}

}  // namespace tw::raster_detail
