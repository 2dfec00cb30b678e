// fuzz-module: rasterimage
// Any bytes as a picture: a prepared image or a reason, nothing else. A prepared image is whole: pass-through
// data lies inside the input, and a transparent picture's two planes inflate, with our own decoder, to exactly
// the filtered rows their size calls for, every row with a known filter type.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

#include "inflate/inflate.h"
#include "rasterimage/rasterimage.h"

namespace {

// A plane's stream inflates to exactly the rows of its size, and those rows unfilter.
void check_plane(tw::Bytes stream, std::uint32_t width, std::uint32_t height, std::uint32_t bytes_per_pixel) {
    const std::uint64_t expected = (std::uint64_t{width} * bytes_per_pixel + 1) * height;
    const auto rows = tw::zlib_decompress(stream, expected + 1);
    if (!rows || rows->size() != expected) std::abort();
    if (!tw::unfilter_png(*rows, width, height, bytes_per_pixel)) std::abort();
}

bool inside(tw::Bytes piece, tw::Bytes input) {
    const std::less<const std::uint8_t*> before;
    return !before(piece.data(), input.data()) &&
           !before(input.data() + input.size(), piece.data() + piece.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const tw::Bytes input(data, size);
    const auto image = tw::prepare_pdf_image(input);
    if (!image) {
        if (image.error().empty()) std::abort();
        return 0;
    }
    if (image->width == 0 || image->height == 0 || image->data.size() == 0) std::abort();
    if (image->filter == tw::PdfImageFilter::Flate) std::abort();
    if (!image->alpha) {
        if (image->data.is_owned() || image->alpha_filter != tw::PdfImageFilter::Flate) std::abort();
        for (tw::Bytes piece : image->data.pieces()) {
            if (!inside(piece, input)) std::abort();
        }
        return 0;
    }
    if (!image->data.is_owned() || image->bits != 8 || image->filter != tw::PdfImageFilter::FlatePng ||
        image->alpha_filter != tw::PdfImageFilter::FlatePng) {
        std::abort();
    }
    const std::vector<std::uint8_t> colour = image->data.to_vector();
    check_plane(colour, image->width, image->height, image->grey ? 1 : 3);
    check_plane(*image->alpha, image->width, image->height, 1);
    return 0;
}
