#pragma once
// Shared by the layout PDF's tests: hand-made prepared images and a small document that uses every kind of item.

#include <zlib.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "pdf/layout_document.h"
#include "pdf/pdf.h"
#include "testsupport/pdf_check/pdf_check.h"

namespace tw {

// Failure messages show a position as {paragraph, offset} rather than as raw bytes.
inline void PrintTo(const TextPosition& position, std::ostream* out) {
    *out << "{" << position.paragraph << ", " << position.offset << "}";
}

}  // namespace tw

namespace tw::pdf_test {

// A 2 x 2 RGB picture, red and green over blue and white: the image data of a PNG, every row with filter 0,
// compressed with zlib. Held in two pieces as an opaque PNG's IDAT chunks would be.
inline constexpr std::array<std::uint8_t, 18> kOpaqueIdat = {0x78, 0xDA, 0x63, 0xF8, 0xCF, 0xC0, 0xC0, 0x00, 0xC2,
                                                             0x0C, 0xFF, 0x81, 0x00, 0x00, 0x1F, 0xEE, 0x05, 0xFB};
inline const std::vector<std::uint8_t> kOpaqueRows = {0, 255, 0, 0, 0, 255, 0, 0, 0, 0, 255, 255, 255, 255};

// A 2 x 2 RGBA picture split into planes: colour red, blue / green 128, black; alpha 255, 128 / 64, 0. The second
// colour row uses the Sub filter and the second alpha row the Up filter.
inline constexpr std::array<std::uint8_t, 19> kColourPlane = {0x78, 0xDA, 0x63, 0xF8, 0xCF, 0x00, 0x04,
                                                              0xFF, 0x19, 0x19, 0x1A, 0x18, 0x80, 0x08,
                                                              0x00, 0x18, 0x80, 0x03, 0x00};
inline const std::vector<std::uint8_t> kColourRows = {0, 255, 0, 0, 0, 0, 255, 1, 0, 128, 0, 0, 128, 0};
inline const std::vector<std::uint8_t> kAlphaPlane = {0x78, 0xDA, 0x63, 0xF8, 0xDF, 0xC0, 0xE4,
                                                      0xD8, 0x00, 0x00, 0x08, 0x09, 0x02, 0x43};
inline const std::vector<std::uint8_t> kAlphaRows = {0, 255, 128, 2, 65, 128};

// The pixels the transparent picture shows over white, as r, g, b for each pixel in raster order.
inline constexpr std::array<std::array<int, 3>, 4> kTransparentOverWhite = {{
    {255, 0, 0},      // red, opaque
    {127, 127, 255},  // blue at 128 / 255
    {191, 223, 191},  // green 128 at 64 / 255
    {255, 255, 255},  // black, fully transparent
}};

// zlib's own inflate of a stream, to prove the hand-made data is what it claims.
inline std::vector<std::uint8_t> inflate(const std::uint8_t* data, std::size_t size, std::size_t expected) {
    std::vector<std::uint8_t> out(expected + 16);
    uLongf length = out.size();
    if (uncompress(out.data(), &length, data, size) != Z_OK) return {};
    out.resize(length);
    return out;
}

inline PdfImage opaque_image() {
    PdfImage image;
    const Bytes idat(kOpaqueIdat);
    image.data = ImageBytes::borrowed({idat.first(7), idat.subspan(7)});
    image.width = 2;
    image.height = 2;
    image.filter = PdfImageFilter::FlatePng;
    image.bits = 8;
    return image;
}

inline PdfImage transparent_image() {
    PdfImage image;
    image.data = ImageBytes::owned({kColourPlane.begin(), kColourPlane.end()});
    image.alpha = kAlphaPlane;
    image.width = 2;
    image.height = 2;
    image.filter = PdfImageFilter::FlatePng;
    image.alpha_filter = PdfImageFilter::FlatePng;
    image.bits = 8;
    return image;
}

inline LayoutItem item(LayoutContent content, double x, double y, double width, double height) {
    return LayoutItem{std::move(content), x, y, width, height};
}

inline layout::TextFrame text_frame(std::vector<std::string> lines) {
    return layout::TextFrame{std::make_shared<const std::vector<std::string>>(std::move(lines))};
}

inline LayoutPage page(std::vector<LayoutItem> items, double width, double height) {
    LayoutPage made;
    made.items = std::move(items);
    made.width = width;
    made.height = height;
    return made;
}

inline LayoutPage page(std::vector<LayoutItem> items, double width, double height, std::string foot_note) {
    LayoutPage made = page(std::move(items), width, height);
    made.foot_note = std::move(foot_note);
    return made;
}

// One page with a text frame, the opaque picture, the transparent picture, a table region, an undecoded frame and
// a foot note; one note in each list of the notes page.
inline LayoutDocument small_document() {
    LayoutDocument document;
    document.title = "Microsoft Publisher 2002\u20132019";
    document.images = {opaque_image(), transparent_image()};
    document.pages.push_back(page(
        {
            item(text_frame({"Caf\u00E9 M\u00FCller", "A second paragraph long enough to wrap inside its frame."}),
                 20, 20, 160, 60),
            item(layout::Picture{0}, 200, 20, 40, 40),
            item(layout::Picture{1}, 250, 20, 40, 40),
            item(layout::TableRegion{}, 20, 100, 200, 30),
            item(layout::Undecoded{"frame - contents not decoded"}, 20, 140, 200, 30),
        },
        300, 200, "A layout map, not a picture.\nSecond line of the foot note."));
    document.unplaced_notes = {"shape that sat outside the page area (Publisher's off-page workspace)"};
    document.undrawn_picture_notes = {"picture 3 (WMF): this picture is stored in a format the PDF cannot show"};
    return document;
}

inline std::string as_text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

using pdf_check::ScratchFolder;

}  // namespace tw::pdf_test
