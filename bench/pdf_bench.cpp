// bench-module: pdf
// The layout PDF writer on a document whose bulk is picture data, against the floor of copying that data once
// into a buffer of the final size; and the writer on a hundred pages of wrapped text.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "pdf/pdf.h"
#include "bench_timing.h"

namespace {

constexpr std::size_t kImageBytes = 256u << 20;
constexpr int kRepeats = 5;

tw::LayoutPage page_of(std::vector<tw::LayoutItem> items) {
    tw::LayoutPage page;
    page.items = std::move(items);
    page.foot_note = "This page is a layout map, not a picture of your document.";
    page.width = 595.28;
    page.height = 841.89;
    return page;
}

}  // namespace

int main() {
    // A picture of 256 MiB held in four pieces, as a PNG's IDAT chunks would be.
    std::vector<std::uint8_t> picture(kImageBytes);
    std::uint32_t x = 1;
    for (auto& byte : picture) {
        x = x * 1664525u + 1013904223u;
        byte = static_cast<std::uint8_t>(x >> 24);
    }
    const tw::Bytes all(picture);
    tw::PdfImage image;
    image.data = tw::ImageBytes::borrowed({all.first(kImageBytes / 4), all.subspan(kImageBytes / 4, kImageBytes / 4),
                                          all.subspan(kImageBytes / 2)});
    image.width = 8192;
    image.height = 8192;
    image.filter = tw::PdfImageFilter::Dct;

    tw::LayoutDocument pictures;
    pictures.images = {image};
    pictures.pages = {page_of({tw::LayoutItem{tw::layout::Picture{0}, 36, 36, 500, 700}})};

    // A hundred pages, each with four frames over one long story.
    std::string paragraph;
    while (paragraph.size() < 4000) paragraph += "Recovered text set in Helvetica and wrapped to its frame. ";
    const auto story = std::make_shared<const std::vector<std::string>>(std::vector<std::string>(20, paragraph));
    tw::LayoutDocument text;
    for (int p = 0; p < 100; ++p) {
        std::vector<tw::LayoutItem> items;
        for (int f = 0; f < 4; ++f) {
            items.push_back(tw::LayoutItem{tw::layout::TextFrame{story}, 36, 36 + 200.0 * f, 520, 190});
        }
        text.pages.push_back(page_of(std::move(items)));
    }

    double copy = 1e9, writer = 1e9, text_time = 1e9;
    std::size_t pdf_size = 0, pdf_capacity = 0, text_size = 0;
    for (int round = 0; round < kRepeats; ++round) {
        copy = std::min(copy, time_once([&] {
            std::vector<std::uint8_t> out;
            out.reserve(kImageBytes + 4096);
            out.insert(out.end(), picture.begin(), picture.end());
            if (out[12345] == 0x42) std::printf(" ");
        }));
        writer = std::min(writer, time_once([&] {
            const std::vector<std::uint8_t> pdf = tw::write_layout_pdf(pictures);
            pdf_size = pdf.size();
            pdf_capacity = pdf.capacity();
        }));
        text_time = std::min(text_time, time_once([&] { text_size = tw::write_layout_pdf(text).size(); }));
    }
    std::printf("pdf: one %zu MiB picture, best of %d\n", kImageBytes >> 20, kRepeats);
    std::printf("  copy once into a reserved buffer %8.1f ms\n", copy * 1e3);
    std::printf("  write_layout_pdf                 %8.1f ms  ratio writer/copy %.3f\n", writer * 1e3, writer / copy);
    std::printf("  file %zu bytes, buffer reserved %zu bytes (%zu unused)\n", pdf_size, pdf_capacity,
                pdf_capacity - pdf_size);
    std::printf("pdf: 100 pages of 4 wrapped text frames: %.1f ms, %zu bytes\n", text_time * 1e3, text_size);
    return 0;
}
