#pragma once
// Lines of a text frame: each paragraph in WinAnsi bytes, broken at spaces so that no line is wider than the
// frame allows when set in Helvetica. Lines are made one at a time and a paragraph is read only as far as the
// lines asked for, so a small frame over a long story costs what it shows, not the length of the story.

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
    // paragraph is one empty line. Characters WinAnsiEncoding lacks are spaces. The spaces where a line is broken
    // are dropped; a word wider than a line is broken inside, and a line always takes at least one character.
    bool next(std::string_view& line);

private:
    // True when the code at pending_[at] exists, reading more of the paragraph as needed.
    bool has(std::size_t at);

    const std::vector<std::string>& paragraphs_;
    double max_width_;
    std::size_t paragraph_ = 0;   // the next paragraph to start
    std::string_view source_;     // the current paragraph
    std::size_t read_ = 0;        // how far into source_ has been decoded
    std::string pending_;         // decoded WinAnsi bytes not yet given out
    std::string line_;            // the line last given out
    bool in_paragraph_ = false;
};

}  // namespace tw
