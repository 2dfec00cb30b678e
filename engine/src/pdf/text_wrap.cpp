#include "pdf/text_wrap.h"

#include <cmath>
#include <cstdint>
#include <optional>

#include "common/utf.h"
#include "pdf/win_ansi.h"

namespace tw {

namespace {

// Room given to a line beyond the frame's exact width, in thousandths of an em, so that a width that is a sum of
// glyph widths in decimal (28.32 points for three W) is not lost to the rounding of the subtraction.
constexpr double kWidthSlack = 0.001;
// No frame is taller than a 32-bit EMU distance, some 338,000 points; this only keeps a damaged value finite.
constexpr double kMaxLines = 1e9;

}  // namespace

std::uint64_t text_line_capacity(double height) {
    if (!(height >= kTextFrameLineAdvance)) return 0;
    double lines = std::floor(std::min(height, kTextFrameLineAdvance * kMaxLines) / kTextFrameLineAdvance);
    // The division may land one off either way; the comparison is the rule.
    if (kTextFrameLineAdvance * (lines + 1) <= height) lines += 1;
    if (kTextFrameLineAdvance * lines > height) lines -= 1;
    return static_cast<std::uint64_t>(lines);
}

double text_line_width(double frame_width) {
    return (frame_width - 2 * kTextFrameInset) * 1000 / kTextFrameSize + kWidthSlack;
}

LineWrapper::LineWrapper(const std::vector<std::string>& paragraphs, double max_width, TextPosition start)
    : paragraphs_(paragraphs), max_width_(max_width), paragraph_(start.paragraph) {
    // A start inside a paragraph resumes it there; a start at its very beginning opens it afresh on the first call.
    if (start.offset > 0 && start.paragraph < paragraphs.size() && start.offset < paragraphs[start.paragraph].size()) {
        source_ = paragraphs_[paragraph_++];
        read_ = start.offset;
        in_paragraph_ = true;
    } else if (start.offset > 0) {
        ++paragraph_;
    }
}

bool LineWrapper::has(std::size_t at) {
    while (pending_.size() <= at && read_ < source_.size()) {
        const std::size_t before = read_;
        const std::optional<std::uint8_t> code = win_ansi_code(decode_utf8_at(source_, read_));
        pending_.push_back(code ? static_cast<char>(*code) : ' ');
        pending_sizes_.push_back(static_cast<char>(read_ - before));
        pending_bytes_ += read_ - before;
    }
    return at < pending_.size();
}

void LineWrapper::consume(std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) pending_bytes_ -= static_cast<unsigned char>(pending_sizes_[i]);
    pending_.erase(0, count);
    pending_sizes_.erase(0, count);
}

bool LineWrapper::skip_break_spaces() {
    std::size_t spaces = 0;
    while (has(spaces) && pending_[spaces] == ' ') ++spaces;
    consume(spaces);
    return has(0);
}

TextPosition LineWrapper::position() {
    if (in_paragraph_ && skip_break_spaces()) return TextPosition{paragraph_ - 1, read_ - pending_bytes_};
    return TextPosition{paragraph_, 0};
}

bool LineWrapper::next(std::string_view& line) {
    if (in_paragraph_ && !skip_break_spaces()) in_paragraph_ = false;
    if (!in_paragraph_) {
        if (paragraph_ >= paragraphs_.size()) return false;
        source_ = paragraphs_[paragraph_++];
        read_ = 0;
        pending_.clear();
        pending_sizes_.clear();
        pending_bytes_ = 0;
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
    consume(next_pos);
    line = line_;
    return true;
}

TextPosition text_frame_end(const std::vector<std::string>& paragraphs, TextPosition from, double width,
                            double height) {
    LineWrapper wrapper(paragraphs, text_line_width(width), from);
    std::string_view line;
    const std::uint64_t capacity = text_line_capacity(height);
    std::uint64_t shown = 0;
    while (shown < capacity && wrapper.next(line)) ++shown;
    return wrapper.position();
}

}  // namespace tw
