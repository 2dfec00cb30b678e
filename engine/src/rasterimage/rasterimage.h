#pragma once
// Pictures prepared for the layout PDF. A JPEG or an opaque PNG is embedded as it is stored; a PNG with
// transparency has its pixels re-packed losslessly into a colour plane and a soft-mask plane. Anything else is
// refused with one plain sentence saying why (the picture is still exported beside the PDF as its own file).

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/byte_reader.h"

namespace tw {

enum class PdfImageFilter { Dct, FlatePng, Flate };

// The bytes of one image stream. Bytes that pass through unchanged stay where they are, in the picture file the
// caller handed over, as one or more pieces in order (the IDAT chunks of a PNG, say): a PDF of a 300 MB photograph
// must not hold it twice. Such a view must not outlive the bytes it points into. Bytes made here are owned.
class ImageBytes {
public:
    ImageBytes() = default;

    static ImageBytes owned(std::vector<std::uint8_t> bytes) {
        ImageBytes result;
        result.owned_ = std::move(bytes);
        result.is_owned_ = true;
        return result;
    }
    static ImageBytes borrowed(std::vector<Bytes> pieces) {
        ImageBytes result;
        result.pieces_ = std::move(pieces);
        return result;
    }

    // The pieces in order; an owned buffer is one piece. Valid while this object (and, for borrowed bytes, the
    // picture they point into) lives.
    std::vector<Bytes> pieces() const {
        if (is_owned_) return {Bytes(owned_)};
        return pieces_;
    }
    std::uint64_t size() const {
        if (is_owned_) return owned_.size();
        std::uint64_t total = 0;
        for (Bytes piece : pieces_) total += piece.size();
        return total;
    }
    bool is_owned() const { return is_owned_; }
    std::vector<std::uint8_t> to_vector() const {
        std::vector<std::uint8_t> all;
        all.reserve(size());
        for (Bytes piece : pieces()) all.insert(all.end(), piece.begin(), piece.end());
        return all;
    }
    // Equal when they hold the same bytes, however they are held.
    bool operator==(const ImageBytes& other) const { return to_vector() == other.to_vector(); }

private:
    std::vector<std::uint8_t> owned_;
    std::vector<Bytes> pieces_;
    bool is_owned_ = false;
};

// One picture ready for the PDF writer.
struct PdfImage {
    ImageBytes data;                                  // exactly the bytes between "stream" and "endstream"
    std::optional<std::vector<std::uint8_t>> alpha;   // the soft mask's stream bytes, for a PNG with alpha
    std::uint32_t width = 0;                          // pixels
    std::uint32_t height = 0;                         // pixels
    bool grey = false;                                // one colour component, else three (RGB)
    PdfImageFilter filter = PdfImageFilter::Flate;    // how data is encoded
    PdfImageFilter alpha_filter = PdfImageFilter::Flate;  // how alpha is encoded; Flate when there is none
    std::uint8_t bits = 8;                            // bits per colour component of data

    bool operator==(const PdfImage&) const = default;
};

// The picture as a PDF image, or the reason (one sentence, beginning in lower case) why it cannot be embedded.
// Pass-through data borrows from picture, which must outlive the result.
std::expected<PdfImage, std::string> prepare_pdf_image(Bytes picture);

// PNG-filtered rows (each a filter-type byte and width * bytes_per_pixel bytes; the caller has checked that at
// least height such rows are there) to the plain rows, or the reason a filter type is unknown.
std::expected<std::vector<std::uint8_t>, std::string> unfilter_png(Bytes filtered, std::uint32_t width,
                                                                   std::uint32_t height,
                                                                   std::uint32_t bytes_per_pixel);

// Plain rows (height rows of width * bytes_per_pixel bytes) to PNG-filtered rows, each row's filter chosen by the
// smallest sum of absolute filtered values.
std::vector<std::uint8_t> choose_png_filters(Bytes plane, std::uint32_t width, std::uint32_t height,
                                             std::uint32_t bytes_per_pixel);

}  // namespace tw
