#include "pdf/text_wrap.h"

#include <cstdint>
#include <optional>

#include "common/utf.h"
#include "pdf/win_ansi.h"

namespace tw {

LineWrapper::LineWrapper(const std::vector<std::string>& paragraphs, double max_width)
    : paragraphs_(paragraphs), max_width_(max_width) {}

bool LineWrapper::has(std::size_t at) {
    while (pending_.size() <= at && read_ < source_.size()) {
        const std::optional<std::uint8_t> code = win_ansi_code(decode_utf8_at(source_, read_));
        pending_.push_back(code ? static_cast<char>(*code) : ' ');
    }
    return at < pending_.size();
}

bool LineWrapper::next(std::string_view& line) {
    if (in_paragraph_) {
        std::size_t spaces = 0;  // the break's spaces
        while (has(spaces) && pending_[spaces] == ' ') ++spaces;
        pending_.erase(0, spaces);
        if (!has(0)) in_paragraph_ = false;
    }
    if (!in_paragraph_) {
        if (paragraph_ >= paragraphs_.size()) return false;
        source_ = paragraphs_[paragraph_++];
        read_ = 0;
        pending_.clear();
        in_paragraph_ = true;
    }
    // The first character that no longer fits.
    std::size_t end = 0;
    std::uint64_t width = 0;
    while (has(end)) {
        width += helvetica_width(static_cast<std::uint8_t>(pending_[end]));
        if (static_cast<double>(width) > max_width_) break;
        ++end;
    }
    const std::string_view decoded(pending_);
    std::size_t next_pos = end;
    if (end < decoded.size() && decoded[end] != ' ') {
        // Break at the last space that follows something visible; otherwise inside the word.
        const std::size_t space = decoded.substr(0, end).find_last_of(' ');
        if (space != std::string_view::npos && space > 0 &&
            decoded.substr(0, space).find_first_not_of(' ') != std::string_view::npos) {
            end = space;
            next_pos = space;
        } else if (end == 0) {
            next_pos = end = 1;
        }
    }
    if (has(next_pos)) {  // may read on, so pending_ is used directly from here
        while (end > 0 && pending_[end - 1] == ' ') --end;  // spaces before the break
    } else {
        in_paragraph_ = false;
    }
    // A copy, since what follows the line moves to the front of the buffer.
    line_.assign(pending_, 0, end);
    pending_.erase(0, next_pos);
    line = line_;
    return true;
}

}  // namespace tw
