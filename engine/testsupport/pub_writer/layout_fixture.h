#pragma once
// A three-page publication laid out the way real documents are, for the tests of page order, pictures, groups,
// anchors, crops and linked frames, and as a seed for the fuzzer.
//
// The layout directory numbers its references the way real files do (the document chunk is id 256); its trailer
// lists the pages as "page 2", the scratch area, "page 1", "page 3", then two holders, while the document chunk's
// page list gives page 1, page 2, page 3 followed by the four structures that are not pages. Every page carries a
// title frame with one word (kPageWords). A story of numbered words (w01 to kChainWords) flows through three linked
// frames of different widths, one a page, whose items give their place in the chain out of trailer order. The
// picture store's first entry is a deleted picture, so the entries and the records of the picture stream differ by
// one: entry 2 is record 1, a picture red on its left half and green on its right, which page 2 shows with its left
// half cropped away; entry 3 is record 2, a blue picture. Page 3 holds a group turned by 90 degrees whose members
// (a text frame and the blue picture) are listed on no page themselves. A text frame on page 1 has an anchor that
// leaves out its left edge, which lies on the page's centre line; a shape in the scratch area sits on the page
// area but belongs to no page; and the drawing has a background shape.

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tw::testsupport {

inline constexpr std::array<std::string_view, 3> kPageWords = {"Alpha", "Bravo", "Charlie"};
inline constexpr int kChainWords = 90;
inline constexpr std::string_view kCentredWord = "Centred";
inline constexpr std::string_view kRotatedWord = "Turned";
inline constexpr std::string_view kScratchWord = "Scratch";

// Where things sit, in points from the top-left corner of the A4 page (595.28 x 841.89).
struct FixtureBox {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};
// Page 1: the frame showing the blue picture through entry 3, and the frame naming the deleted entry 1.
inline constexpr FixtureBox kBluePictureBox{72, 500, 144, 72};
inline constexpr FixtureBox kDeletedPictureBox{300, 500, 144, 72};
// Page 2: the cropped red-and-green picture.
inline constexpr FixtureBox kCroppedPictureBox{72, 500, 144, 72};
// Page 3: the turned group occupies this box on the page (its stored anchor), 60 wide and 240 tall; before it was
// turned it was 240 wide and 60 tall, its text frame the left half and its picture the right half.
inline constexpr FixtureBox kTurnedGroupBox{300, 400, 60, 240};
// Page 1: the frame whose anchor leaves out its left edge: it starts at the page's centre line.
inline constexpr double kCentredTop = 700;

std::vector<std::uint8_t> build_layout_fixture_pub();

}  // namespace tw::testsupport
