// fuzz-module: mspub lib_layout pdf
// A whole document on arbitrary bytes, from the parse through the page layout to the PDF: the layout must keep
// its own promises (every picture item names a prepared image, a crop leaves part of its picture in each
// direction, a text frame starts inside its story, no more page slots than the cap) and the writer must always give
// a complete file.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>

#include "lib/layout/layout.h"
#include "mspub/publication/publication.h"
#include "pdf/pdf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const tw::Bytes file = size == 0 ? tw::Bytes{} : tw::Bytes(data, size);
    const auto parsed = tw::parse_publisher_file(file);
    if (!parsed) return 0;
    const auto layout = tw::assemble_layout(*parsed, tw::version_name(parsed->is_2002_or_later));
    if (!layout) return 0;
    if (layout->pages.empty() || layout->pages.size() > 4096) __builtin_trap();
    for (const tw::LayoutPage& page : layout->pages) {
        if (!(page.width > 0) || !(page.height > 0)) __builtin_trap();
        for (const tw::LayoutItem& item : page.items) {
            if (!(item.width >= 1.0) || !(item.height >= 1.0)) __builtin_trap();
            if (const auto* picture = std::get_if<tw::layout::Picture>(&item.content)) {
                if (picture->image && *picture->image >= layout->images.size()) __builtin_trap();
                if (picture->crop && !(picture->crop->left + picture->crop->right < 1 &&
                                       picture->crop->top + picture->crop->bottom < 1)) {
                    __builtin_trap();
                }
            }
            if (const auto* text = std::get_if<tw::layout::TextFrame>(&item.content)) {
                const std::size_t paragraphs = text->lines ? text->lines->size() : 0;
                if (text->start.paragraph > paragraphs) __builtin_trap();
            }
        }
    }
    const auto pdf = tw::write_layout_pdf(*layout);
    const std::string_view text(reinterpret_cast<const char*>(pdf.data()), pdf.size());
    if (!text.starts_with("%PDF-") || !text.ends_with("%%EOF\n")) __builtin_trap();
    return 0;
}
