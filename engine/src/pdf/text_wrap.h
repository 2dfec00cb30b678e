#pragma once
// Lines of a text frame: each paragraph in WinAnsi bytes, broken at spaces so that no line is wider than the
// frame allows when set in Helvetica. Lines are made one at a time and a paragraph is read only as far as the
// lines asked for, so a small frame over a long story costs what it shows, not the length of the story.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/layout_document.h"

namespace tw {

class LineWrapper {
public:
    // paragraphs (UTF-8) must outlive the wrapper; max_width is in thousandths of the font size. The lines start at
    // `start`: the start of a paragraph, or a place inside one where an earlier frame stopped.
    LineWrapper(const std::vector<std::string>& paragraphs, double max_width, TextPosition start = {});

    // The next line as WinAnsi bytes, valid until the next call; false when every paragraph is done. An empty
    // paragraph is one empty line. Characters WinAnsiEncoding lacks are spaces. The spaces where a line is broken
    // are dropped; a word wider than a line is broken inside, and a line always takes at least one character.
    bool next(std::string_view& line);

    // The first character not yet given out, past the spaces of a break: where the next frame of a chain begins.
    // At the end of a paragraph this is the start of the next one.
    TextPosition position();

private:
    // True when the code at pending_[at] exists, reading more of the paragraph as needed.
    bool has(std::size_t at);
    // Drops the first count codes of pending_.
    void consume(std::size_t count);
    // Drops the spaces at the front of pending_; true when something of the paragraph is left after them.
    bool skip_break_spaces();

    const std::vector<std::string>& paragraphs_;
    double max_width_;
    std::size_t paragraph_ = 0;   // the next paragraph to start
    std::string_view source_;     // the current paragraph
    std::size_t read_ = 0;        // how far into source_ has been decoded
    std::string pending_;         // decoded WinAnsi bytes not yet given out
    std::string pending_sizes_;   // the UTF-8 length of each of them
    std::size_t pending_bytes_ = 0;
    std::string line_;            // the line last given out
    bool in_paragraph_ = false;
};

// How a text frame sets its text: 10-point Helvetica, each line 2 points in from the frame's left edge (the same
// room kept on its right), baselines 12 points apart with the first 12 points below the frame's top.
inline constexpr double kTextFrameSize = 10;
inline constexpr double kTextFrameInset = 2;
inline constexpr double kTextFrameLineAdvance = 12;

// How many lines a text frame of this height holds: one every 12 points from 12 points below its top, the last
// baseline on or above its bottom edge.
std::uint64_t text_line_capacity(double height);

// The width, in thousandths of the text size, that a line of a text frame of this width may take.
double text_line_width(double frame_width);

}  // namespace tw
