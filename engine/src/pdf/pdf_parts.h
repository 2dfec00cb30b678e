#pragma once
// The pieces write_layout_pdf is made of, open to the module's tests: number formats, the content streams of
// document pages and of the notes page, and page objects.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "pdf/layout_document.h"

namespace tw {

// A coordinate or size: fixed notation, exactly two decimals, no exponent, never the locale. A value that is not
// finite prints as 0.00 so that the file stays readable.
void append_pdf_real(std::string& out, double value);
void append_pdf_integer(std::string& out, std::uint64_t value);

// Bytes of drawn text lines that one document may hold. Far above any real publication; beyond it a text frame is
// outlined and captioned instead of filled, so a hostile file cannot make the PDF grow without bound.
inline constexpr std::uint64_t kTextBudgetBytes = std::uint64_t{64} << 20;

class TextBudget {
public:
    explicit TextBudget(std::uint64_t bytes = kTextBudgetBytes) : remaining_(bytes) {}
    std::uint64_t remaining() const { return remaining_; }
    // Takes bytes when they are all left; otherwise takes nothing from now on and says so.
    bool spend(std::uint64_t bytes) {
        if (bytes > remaining_) {
            remaining_ = 0;
            return false;
        }
        remaining_ -= bytes;
        return true;
    }

private:
    std::uint64_t remaining_;
};

// The content stream of one document page. image_count is the length of the document's image list: a picture
// whose index lies beyond it is drawn as its outline alone.
std::string page_content(const LayoutPage& page, std::size_t image_count, TextBudget& budget);

// One line of the notes page at y, which then moves one line down.
void write_notes_line(std::string& content, double& y, std::string_view text);

// The content stream of the closing notes page.
std::string notes_content(const LayoutDocument& document);

// The page object of a page of the given size; image_objects holds, for each image k of the document, the object
// number named /Im<k> (empty on the notes page).
std::string build_page_object(const LayoutPage& page, std::uint64_t contents_object,
                              std::span<const std::uint64_t> image_objects);

}  // namespace tw
