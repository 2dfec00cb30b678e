// A PNG without transparency goes into the PDF as its own compressed data: PDF's Flate filter with the PNG
// predictors reads IDAT bytes as they are, so they are neither inflated nor copied here. A PNG with an alpha
// channel has to be taken apart, since PDF keeps transparency in a separate soft-mask image: its pixels are
// inflated and unfiltered, split into a colour plane and an alpha plane, and each plane is filtered and
// compressed again. Nothing is lost; only the compressed bytes differ.

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/text_format.h"
#include "deflate/deflate.h"
#include "inflate/inflate.h"
#include "rasterimage/picture_formats.h"
#include "rasterimage/raster_texts.h"

namespace tw::raster_detail {

namespace {

using ChunkType = std::array<std::uint8_t, 4>;
constexpr ChunkType kHeaderChunk{'I', 'H', 'D', 'R'};
constexpr ChunkType kDataChunk{'I', 'D', 'A', 'T'};
constexpr ChunkType kEndChunk{'I', 'E', 'N', 'D'};

constexpr std::uint64_t kChunkHead = 8;    // data length and type
constexpr std::uint64_t kChunkCrc = 4;     // after the data; never checked
constexpr std::uint64_t kHeaderLength = 13;

enum ColourType : std::uint8_t { kGrey = 0, kRgb = 2, kPalette = 3, kGreyAlpha = 4, kRgba = 6 };

// The largest inflated image (filter bytes included) taken apart in memory: 256 MiB, that size itself allowed.
constexpr std::uint64_t kMaxInflated = std::uint64_t{1} << 28;

struct PngHeader {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint8_t bit_depth = 0;
    std::uint8_t colour_type = 0;
    std::uint8_t interlace = 0;
};

struct PngChunks {
    std::optional<PngHeader> header;
    std::vector<Bytes> data;  // the IDAT payloads in file order, pointing into the file
    std::uint64_t data_size = 0;
};

std::unexpected<std::string> refuse(std::string_view reason) { return std::unexpected(std::string(reason)); }

bool is_type(Bytes type, const ChunkType& expected) { return std::ranges::equal(type, expected); }

// Walks the chunks from the signature to IEND (or to fewer than eight bytes left: a missing IEND is forgiven).
std::expected<PngChunks, std::string> walk_chunks(Bytes png) {
    PngChunks chunks;
    std::uint64_t at = 8;
    while (in_bounds(png, at, kChunkHead)) {
        const std::uint32_t length = *read_u32be(png, at);
        const Bytes type = png.subspan(at + 4, 4);
        const auto data = slice(png, at + kChunkHead, length);
        if (!data) return refuse(raster_texts::kPngTruncated);
        if (is_type(type, kDataChunk)) {
            if (!data->empty()) chunks.data.push_back(*data);
            chunks.data_size += data->size();
        } else if (is_type(type, kEndChunk)) {
            break;
        } else if (is_type(type, kHeaderChunk)) {
            if (length < kHeaderLength) return refuse(raster_texts::kPngHeaderShort);
            // A later header overwrites an earlier one.
            chunks.header = PngHeader{*read_u32be(*data, 0), *read_u32be(*data, 4), (*data)[8], (*data)[9],
                                      (*data)[12]};
        }
        at += kChunkHead + length + kChunkCrc;
    }
    return chunks;
}

// The IDAT payloads as one run of bytes: the first piece itself when there is one, else a joined copy in store.
Bytes joined_data(const PngChunks& chunks, std::vector<std::uint8_t>& store) {
    if (chunks.data.size() == 1) return chunks.data.front();
    store.reserve(chunks.data_size);
    for (Bytes piece : chunks.data) store.insert(store.end(), piece.begin(), piece.end());
    return store;
}

// The filtered rows, exactly `expected` bytes of them. The stream should be zlib; raw DEFLATE is accepted too.
// When both readings fail, the reason names the zlib reading's error if the data did carry a zlib header (it is
// the one that says what is wrong with a zlib stream; read raw, such a stream only looks like a broken block),
// and the raw reading's otherwise.
std::expected<std::vector<std::uint8_t>, std::string> inflate_rows(Bytes compressed, std::uint64_t expected) {
    const auto size = static_cast<std::size_t>(expected);
    auto rows = zlib_decompress(compressed, size);
    if (!rows) {
        auto raw = inflate_raw(compressed, size);
        if (!raw) {
            const InflateError& error =
                rows.error().kind == InflateErrorKind::BadZlibHeader ? raw.error() : rows.error();
            return std::unexpected(fill_text(raster_texts::kPngWouldNotInflate, {debug_string(error)}));
        }
        rows = std::move(raw);
    }
    if (rows->size() < size) return refuse(raster_texts::kPngShortData);
    return std::move(*rows);
}

// Splits interleaved pixels of Channels colour bytes and one alpha byte into the two planes.
template <std::size_t Channels>
void split_planes(const std::uint8_t* pixels, std::size_t count, std::uint8_t* colour, std::uint8_t* alpha) {
    for (std::size_t p = 0; p < count; ++p) {
        const std::uint8_t* pixel = pixels + p * (Channels + 1);
        for (std::size_t c = 0; c < Channels; ++c) colour[p * Channels + c] = pixel[c];
        alpha[p] = pixel[Channels];
    }
}

std::expected<PdfImage, std::string> prepare_with_alpha(const PngHeader& header, const PngChunks& chunks) {
    const std::uint32_t channels = header.colour_type == kGreyAlpha ? 1 : 3;
    const std::uint32_t bpp = channels + 1;
    const auto expected = checked_mul(std::uint64_t{header.width} * bpp + 1, header.height);
    if (!expected) return refuse(raster_texts::kPngImplausible);
    if (*expected > kMaxInflated) return refuse(raster_texts::kTooLargeToDecode);

    std::vector<std::uint8_t> joined;
    auto rows = inflate_rows(joined_data(chunks, joined), *expected);
    joined = {};
    if (!rows) return std::unexpected(std::move(rows.error()));
    auto pixels = unfilter_png(*rows, header.width, header.height, bpp);
    rows = {};
    if (!pixels) return std::unexpected(std::move(pixels.error()));

    const std::size_t count = std::size_t{header.width} * header.height;
    std::vector<std::uint8_t> colour(count * channels);
    std::vector<std::uint8_t> alpha(count);
    if (channels == 1) {
        split_planes<1>(pixels->data(), count, colour.data(), alpha.data());
    } else {
        split_planes<3>(pixels->data(), count, colour.data(), alpha.data());
    }
    pixels = {};

    PdfImage image;
    image.width = header.width;
    image.height = header.height;
    image.grey = channels == 1;
    image.bits = 8;
    image.filter = PdfImageFilter::FlatePng;
    image.alpha_filter = PdfImageFilter::FlatePng;
    {
        const auto filtered = choose_png_filters(colour, header.width, header.height, channels);
        colour = {};
        image.data = ImageBytes::owned(zlib_compress(filtered));
    }
    const auto filtered = choose_png_filters(alpha, header.width, header.height, 1);
    alpha = {};
    image.alpha = zlib_compress(filtered);
    return image;
}

// The depths a PDF image can declare: 1, 2, 4, 8 and 16 bits per component.
bool is_pdf_depth(std::uint8_t depth) {
    return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
}

}  // namespace

std::expected<PdfImage, std::string> prepare_png(Bytes png) {
    auto chunks = walk_chunks(png);
    if (!chunks) return std::unexpected(std::move(chunks.error()));
    if (!chunks->header) return refuse(raster_texts::kPngNoHeader);
    if (chunks->data_size == 0) return refuse(raster_texts::kPngNoData);
    const PngHeader& header = *chunks->header;
    if (header.width == 0 || header.height == 0) return refuse(raster_texts::kPngZeroSize);
    if (header.interlace != 0) return refuse(raster_texts::kPngInterlaced);

    switch (header.colour_type) {
        case kGrey:
        case kRgb: {
            const bool depth_ok = is_pdf_depth(header.bit_depth) &&
                                  (header.colour_type == kGrey || header.bit_depth >= 8);
            if (!depth_ok) return std::unexpected(fill_numbers(raster_texts::kPngSampleDepth, {header.bit_depth}));
            PdfImage image;
            image.data = ImageBytes::borrowed(std::move(chunks->data));
            image.width = header.width;
            image.height = header.height;
            image.grey = header.colour_type == kGrey;
            image.filter = PdfImageFilter::FlatePng;
            image.alpha_filter = PdfImageFilter::Flate;
            image.bits = header.bit_depth;
            return image;
        }
        case kPalette:
            return refuse(raster_texts::kPngPalette);
        case kGreyAlpha:
        case kRgba:
            if (header.bit_depth != 8) {
                return std::unexpected(fill_numbers(raster_texts::kPngAlphaDepth, {header.bit_depth}));
            }
            return prepare_with_alpha(header, *chunks);
        default:
            return std::unexpected(fill_numbers(raster_texts::kPngColourLayout, {header.colour_type}));
    }
}

}  // namespace tw::raster_detail
