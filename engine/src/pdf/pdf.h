#pragma once
// The layout PDF: one page per rebuilt page at its size, every frame outlined where it sat, text frames with
// their text in Helvetica wrapped to the frame, pictures drawn from their prepared images, and a closing notes
// page. Built wholly in memory; it cannot fail. The same document always gives the same bytes.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/layout_document.h"

namespace tw {

std::vector<std::uint8_t> write_layout_pdf(const LayoutDocument& document);

// UTF-8 text as the inside of a PDF literal string in WinAnsiEncoding: characters the encoding has become their
// byte, every other character (controls too) a space.
std::string pdf_escape_text(std::string_view text);

// Where the text of a text frame of this size stops when it starts at `from`: the first character the frame does not
// show. It is the writer's own wrapping and line spacing, so the next frame of a chain continues exactly there.
TextPosition text_frame_end(const std::vector<std::string>& paragraphs, TextPosition from, double width,
                            double height);

// The filter entries of an image dictionary.
std::string pdf_image_filter(PdfImageFilter filter, std::uint32_t colours, std::uint32_t bits,
                             std::uint32_t columns);

}  // namespace tw
