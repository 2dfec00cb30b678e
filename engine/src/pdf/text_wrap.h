#pragma once
// Lines of a text frame: each paragraph in WinAnsi bytes, broken at spaces so that no line is wider than the
// frame allows when set in Helvetica. Lines are made one at a time, so a frame that shows only the start of a
// long story never measures the rest.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

class LineWrapper {
public:
    // paragraphs (UTF-8) must outlive the wrapper; max_width is in thousandths of the font size.
    LineWrapper(const std::vector<std::string>& paragraphs, double max_width);

    // The next line as WinAnsi bytes, valid until the next call; false when every paragraph is done. An empty
    // paragraph is one empty line. The spaces where a line is broken are dropped; a word wider than a line is
    // broken inside, and a line always takes at least one character.
    bool next(std::string_view& line);

private:
    const std::vector<std::string>& paragraphs_;
    double max_width_;
    std::size_t paragraph_ = 0;
    std::string codes_;      // the current paragraph in WinAnsi bytes
    std::size_t pos_ = 0;    // where its next line starts
    bool in_paragraph_ = false;
};

}  // namespace tw
