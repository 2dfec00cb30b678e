#pragma once
// Builds whole synthetic .pub documents: a compound file holding the Publisher streams, each made by the writer
// of its own format. Used by the tests of the whole-document parse and by the bundled sample of the demo.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace tw::testsupport {

// The streams of a document; an absent stream is not written at all.
struct PubStreams {
    std::optional<std::vector<std::uint8_t>> contents;      // Contents
    std::optional<std::vector<std::uint8_t>> quill;         // Quill/QuillSub/CONTENTS
    std::optional<std::vector<std::uint8_t>> escher;        // Escher/EscherStm
    std::optional<std::vector<std::uint8_t>> escher_delay;  // Escher/EscherDelayStm
    // Publisher 2002 to 2010 store the picture stream's name with a trailing NUL unit.
    bool delay_name_with_nul = true;
    std::uint32_t sector_size = 512;
};

std::vector<std::uint8_t> build_pub(const PubStreams& streams);

// A small A4 publication with everything a recovery can find: two styled stories shown in text frames, a PNG
// and a JPEG picture shown in picture frames, on one page. extra_picture_bytes, when not 0, adds one more PNG
// picture of about that size (incompressible pixels) in a picture frame of its own on the page, for benchmarks.
std::vector<std::uint8_t> build_sample_pub(std::uint64_t extra_picture_bytes = 0);

// The streams of that sample, for tests that change one of them before building the file.
PubStreams sample_pub_streams(std::uint64_t extra_picture_bytes = 0);

// An 8-bit RGB PNG whose pixels come from pixel(x, y, channel).
using PixelSource = std::function<std::uint8_t(std::uint32_t x, std::uint32_t y, int channel)>;
std::vector<std::uint8_t> make_png(std::uint32_t width, std::uint32_t height, const PixelSource& pixel);

// The pictures the sample holds, as complete files.
std::vector<std::uint8_t> sample_png();
std::vector<std::uint8_t> sample_jpeg();

}  // namespace tw::testsupport
