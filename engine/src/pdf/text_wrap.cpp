#include "pdf/text_wrap.h"

#include <cstdint>

#include "pdf/win_ansi.h"

namespace tw {

LineWrapper::LineWrapper(const std::vector<std::string>& paragraphs, double max_width)
    : paragraphs_(paragraphs), max_width_(max_width) {}

bool LineWrapper::next(std::string_view& line) {
    if (in_paragraph_) {
        while (pos_ < codes_.size() && codes_[pos_] == ' ') ++pos_;  // the break's spaces
        if (pos_ == codes_.size()) in_paragraph_ = false;
    }
    if (!in_paragraph_) {
        if (paragraph_ >= paragraphs_.size()) return false;
        codes_ = win_ansi_codes(paragraphs_[paragraph_++], Unshown::Space);
        pos_ = 0;
        in_paragraph_ = true;
    }
    const std::string_view text(codes_);
    // The first character that no longer fits.
    std::size_t end = pos_;
    std::uint64_t width = 0;
    while (end < text.size()) {
        width += helvetica_width(static_cast<std::uint8_t>(text[end]));
        if (static_cast<double>(width) > max_width_) break;
        ++end;
    }
    std::size_t next_pos = end;
    if (end < text.size() && text[end] != ' ') {
        // Break at the last space that follows something visible; otherwise inside the word.
        const std::size_t space = text.substr(0, end).find_last_of(' ');
        if (space != std::string_view::npos && space > pos_ &&
            text.substr(pos_, space - pos_).find_first_not_of(' ') != std::string_view::npos) {
            end = space;
            next_pos = space;
        } else if (end == pos_) {
            next_pos = end = pos_ + 1;
        }
    }
    if (next_pos < text.size()) {
        while (end > pos_ && text[end - 1] == ' ') --end;  // spaces before the break
    } else {
        in_paragraph_ = false;
    }
    line = text.substr(pos_, end - pos_);
    pos_ = next_pos;
    return true;
}

}  // namespace tw
