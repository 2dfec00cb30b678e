/*
 * Writes test publications: a minimal PNG encoder, a fixed JPEG, and a one-page sample whose
 * layout directory, text, drawing and picture stream come from separate writers and are packed
 * into a compound file by build_pub. The sample's frames come from kFrames. Each frame's shape id
 * links its layout item to its drawing shape, and its story id links the drawing's text box to a
 * Quill story. A nonzero request for extra picture bytes adds a fifth frame and also appends a
 * large noise PNG to the picture stream, so the two stay in step.
 */
#include "testsupport/pub_writer/pub_writer.h"

#include <array>
#include <span>
#include <string>
#include <utility>

#include "deflate/deflate.h"
#include "testsupport/cfb_writer/cfb_writer.h"
#include "testsupport/contents_writer/contents_writer.h"
#include "testsupport/delay_writer/delay_writer.h"
#include "testsupport/escher_writer/escher_writer.h"
#include "testsupport/quill_writer/quill_writer.h"

namespace tw::testsupport {

namespace {

using V = std::vector<std::uint8_t>;

// Most significant byte first, the order in which PNG stores lengths and CRCs.
void put_u32be(V& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// CRC-32 with the reflected polynomial 0xEDB88320, as PNG uses it, over data from index from to
// the end; 0u - (crc & 1u) is all ones only when the low bit is set, so the polynomial is XORed in
// only then.
std::uint32_t crc32(const V& data, std::size_t from) {
    std::uint32_t crc = 0xFFFFFFFF;
    for (std::size_t i = from; i < data.size(); ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Appends length, four-byte type, body, then a CRC taken from type_at, so the CRC covers the type
// and body but not the length, as PNG requires.
void png_chunk(V& png, const char* type, const V& body) {
    put_u32be(png, static_cast<std::uint32_t>(body.size()));
    const std::size_t type_at = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), body.begin(), body.end());
    put_u32be(png, crc32(png, type_at));
}

}  // namespace

V make_png(std::uint32_t width, std::uint32_t height, const PixelSource& pixel) {
    V png{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    V ihdr;
    put_u32be(ihdr, width);
    put_u32be(ihdr, height);
    // Bit depth 8, colour type 2 (RGB), then compression, filter and interlace method 0.
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
    png_chunk(png, "IHDR", ihdr);
    V raw;
    // Each row is one filter byte plus three bytes a pixel: for the 24 x 16 sample, 73 * 16 =
    // 1,168 bytes before compression.
    raw.reserve((std::size_t{width} * 3 + 1) * height);
    for (std::uint32_t y = 0; y < height; ++y) {
        raw.push_back(0);  // filter: none
        for (std::uint32_t x = 0; x < width; ++x) {
            // pixel is called once per channel in row, column, channel order; a stateful source
            // such as the generator in sample_delay depends on that order.
            for (int c = 0; c < 3; ++c) raw.push_back(pixel(x, y, c));
        }
    }
    // All scanlines go into a single IDAT chunk in zlib form.
    png_chunk(png, "IDAT", zlib_compress(raw));
    png_chunk(png, "IEND", {});
    return png;
}

namespace {

// A 32 x 24 baseline JPEG of a colour gradient.
constexpr std::array<std::uint8_t, 367> kSampleJpeg = {
  0xff, 0xd8, 0xff, 0xe0, 0x00, 0x10, 0x4a, 0x46, 0x49, 0x46, 0x00, 0x01,
  0x01, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0xff, 0xdb, 0x00, 0x43,
  0x00, 0x06, 0x04, 0x05, 0x06, 0x05, 0x04, 0x06, 0x06, 0x05, 0x06, 0x07,
  0x07, 0x06, 0x08, 0x0a, 0x10, 0x0a, 0x0a, 0x09, 0x09, 0x0a, 0x14, 0x0e,
  0x0f, 0x0c, 0x10, 0x17, 0x14, 0x18, 0x18, 0x17, 0x14, 0x16, 0x16, 0x1a,
  0x1d, 0x25, 0x1f, 0x1a, 0x1b, 0x23, 0x1c, 0x16, 0x16, 0x20, 0x2c, 0x20,
  0x23, 0x26, 0x27, 0x29, 0x2a, 0x29, 0x19, 0x1f, 0x2d, 0x30, 0x2d, 0x28,
  0x30, 0x25, 0x28, 0x29, 0x28, 0xff, 0xdb, 0x00, 0x43, 0x01, 0x07, 0x07,
  0x07, 0x0a, 0x08, 0x0a, 0x13, 0x0a, 0x0a, 0x13, 0x28, 0x1a, 0x16, 0x1a,
  0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28,
  0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28,
  0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28,
  0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28,
  0x28, 0x28, 0xff, 0xc0, 0x00, 0x11, 0x08, 0x00, 0x18, 0x00, 0x20, 0x03,
  0x01, 0x22, 0x00, 0x02, 0x11, 0x01, 0x03, 0x11, 0x01, 0xff, 0xc4, 0x00,
  0x17, 0x00, 0x01, 0x01, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
  0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x00, 0x04, 0x06, 0xff, 0xc4,
  0x00, 0x17, 0x10, 0x00, 0x03, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
  0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x21, 0x31, 0xff,
  0xc4, 0x00, 0x16, 0x01, 0x01, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00,
  0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x06, 0x07, 0xff,
  0xc4, 0x00, 0x1a, 0x11, 0x00, 0x02, 0x03, 0x01, 0x01, 0x00, 0x00, 0x00,
  0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x02, 0x04,
  0x05, 0x21, 0x31, 0xff, 0xda, 0x00, 0x0c, 0x03, 0x01, 0x00, 0x02, 0x11,
  0x03, 0x11, 0x00, 0x3f, 0x00, 0xe2, 0x97, 0x43, 0x20, 0x9a, 0xe8, 0x64,
  0x19, 0x5d, 0x0c, 0x82, 0x6b, 0xa1, 0x90, 0xac, 0x6d, 0xc0, 0x9c, 0xfb,
  0xfe, 0x74, 0x19, 0x74, 0x32, 0x0a, 0x2e, 0x86, 0x41, 0x85, 0xd0, 0xc8,
  0x26, 0xba, 0x19, 0x03, 0x1b, 0x70, 0xb7, 0xcf, 0xbf, 0xe7, 0x4c, 0x4b,
  0xa1, 0x90, 0x4d, 0x74, 0x32, 0x11, 0x07, 0x35, 0xb2, 0x31, 0xbc, 0xf7,
  0x4f, 0x82, 0x6b, 0xa1, 0x90, 0x4d, 0x74, 0x32, 0x11, 0x06, 0xb5, 0xb2,
  0x2d, 0xf3, 0xdd, 0x3e, 0x1f, 0xff, 0xd9
};

// EMUs, 36,000 to the millimetre.
constexpr std::uint32_t kPageWidth = 7'560'000;    // 210 mm
constexpr std::uint32_t kPageHeight = 10'692'000;  // 297 mm

// shape_id is both the layout item's reference shape id and the drawing shape's client id;
// story_id is set only for text frames and picture only for picture frames.
struct SampleFrame {
    std::uint32_t shape_id;
    Rect rect;
    std::optional<std::uint32_t> story_id;
    std::optional<std::uint32_t> picture;
};

// Page-relative rectangles. The last frame shows the extra picture and is there only when the sample has one.
const std::array<SampleFrame, 5> kFrames = {{
    {101, {720'000, 720'000, 6'840'000, 2'160'000}, 11, std::nullopt},
    {102, {720'000, 2'520'000, 6'840'000, 5'400'000}, 12, std::nullopt},
    {103, {720'000, 5'760'000, 3'600'000, 7'920'000}, std::nullopt, 1},
    {104, {3'960'000, 5'760'000, 6'840'000, 7'920'000}, std::nullopt, 2},
    {105, {720'000, 8'280'000, 6'840'000, 9'972'000}, std::nullopt, 3},
}};

// Frame 105 shows picture 3, the record that sample_delay adds only for a nonzero extra size.
std::span<const SampleFrame> sample_frames(bool extra_picture) {
    return std::span<const SampleFrame>(kFrames).first(extra_picture ? 5 : 4);
}

V sample_contents(std::span<const SampleFrame> frames) {
    ContentsWriter w;
    w.add_document_chunk(kPageWidth, kPageHeight);
    // The ids are read back right after each add: the document's is the page's parent, and the
    // page's is each item's parent.
    const std::uint32_t document = w.last_reference_id();
    PageSpec page;
    for (const auto& f : frames) page.shape_ids.push_back(f.shape_id);
    page.name = "Front";
    w.add_page(page, document);
    const std::uint32_t page_id = w.last_reference_id();
    for (const auto& f : frames) {
        ItemSpec item;
        item.rect = f.rect;
        item.reference_shape_id = f.shape_id;
        item.parent_id = page_id;
        // Picture frames get item type 0x31 and text frames 0x01.
        w.add_item(f.picture ? 0x31 : 0x01, item);
    }
    return w.build();
}

V sample_quill() {
    const std::u16string heading = u"Tarnwick sample\r";
    const std::u16string body =
        u"This publication was written by Tarnwick\u2019s own test writer.\r"
        u"It holds styled text \u2013 bold, italic and underlined \u2013 and two pictures.\r";
    QuillDocument doc;
    doc.text = heading + body;
    doc.story_lengths = std::vector<std::uint32_t>{static_cast<std::uint32_t>(heading.size()),
                                                  static_cast<std::uint32_t>(body.size())};
    doc.story_ids = std::vector<std::uint32_t>{11, 12};
    doc.fonts = std::vector<std::u16string>{u"Georgia", u"Verdana"};
    // The heading and body are stories 11 and 12, the stories of frames 101 and 102.
    const auto h = static_cast<std::uint32_t>(heading.size());
    const auto b = static_cast<std::uint32_t>(body.size());
    const std::uint32_t first_line = 58;
    // Four runs that cover the whole text with no gap: the heading, then the body split after
    // first_line and after 25 more units; the last length is b - 83, so the body must be longer
    // than 83 units.
    doc.txbt = std::vector<QuillTxbtRecord>{
        {0, h, kTxbtBold | kTxbtSize | kTxbtFont | kTxbtColour, 56, 0, 0x1F, 0x4E, 0x79},
        {h, first_line, kTxbtSize | kTxbtFont, 22, 1, 0, 0, 0},
        {h + first_line, 25, kTxbtItalic | kTxbtSize | kTxbtFont, 22, 1, 0, 0, 0},
        {h + first_line + 25, b - first_line - 25, kTxbtUnderline | kTxbtSize | kTxbtFont, 22, 1, 0, 0, 0},
    };
    // One paragraph record for each story, over the same ranges as the stories.
    doc.plnt = std::vector<QuillPlntRecord>{{0, h, 1}, {h, b, 0}};
    return doc.build().bytes;
}

// Drawing anchors are measured from the centre of the page, not from its top-left corner.
V sample_escher(std::span<const SampleFrame> frames) {
    EscherWriter w;
    w.open(kEscherDrawing);
    w.open(kEscherGroup);
    ShapeSpec patriarch;
    patriarch.group = true;
    patriarch.spid = 1024;
    patriarch.group_rect = WriterRect{0, 0, static_cast<std::int32_t>(kPageWidth), static_cast<std::int32_t>(kPageHeight)};
    w.shape(patriarch);
    // Spids follow the frames in order from 1025, and each page-relative rectangle is shifted by
    // half the page; for example, frame 101's left of 720,000 becomes -3,060,000.
    std::uint32_t spid = 1025;
    constexpr auto half_width = static_cast<std::int32_t>(kPageWidth / 2);
    constexpr auto half_height = static_cast<std::int32_t>(kPageHeight / 2);
    for (const auto& f : frames) {
        ShapeSpec s;
        s.spid = spid++;
        s.anchor = WriterRect{f.rect.left - half_width, f.rect.top - half_height, f.rect.right - half_width,
                              f.rect.bottom - half_height};
        s.client_id = f.shape_id;
        s.textbox_id = f.story_id;
        s.picture_id = f.picture;
        w.shape(s);
    }
    // Closes the group, then the drawing, the reverse of the order in which they were opened.
    w.close();
    w.close();
    return w.finish();
}

V sample_delay(std::uint64_t extra_picture_bytes) {
    DelayStreamWriter w;
    const V png = sample_png();
    const V jpeg = sample_jpeg();
    // The PNG is written first and the JPEG second, as pictures 1 and 2 of frames 103 and 104.
    w.image(kBlipPng, single_id_instance(kBlipPng), png);
    w.image(kBlipJpeg, single_id_instance(kBlipJpeg), jpeg);
    if (extra_picture_bytes != 0) {
        // Pixels from a simple generator, so the picture does not compress away.
        const auto side = static_cast<std::uint32_t>(1 + extra_picture_bytes / 3 / 1024);
        // A xorshift generator with shifts 13, 17 and 5 from a fixed seed, so the picture is the
        // same on every run; its low byte becomes each channel.
        std::uint32_t state = 2463534242u;
        const V big = make_png(1024, side, [&](std::uint32_t, std::uint32_t, int) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            return static_cast<std::uint8_t>(state);
        });
        w.image(kBlipPng, single_id_instance(kBlipPng), big);
    }
    return w.take();
}

}  // namespace

V sample_png() {
    return make_png(24, 16, [](std::uint32_t x, std::uint32_t y, int c) {
        // Red falls from 200 by 6 for each column, to 62 at x = 23; green rises from 80 by 8 for
        // each row, to 200 at y = 15; blue grows along the diagonal.
        const std::uint32_t v = c == 0 ? 200 - 6 * x : c == 1 ? 80 + 8 * y : 120 + 4 * (x + y);
        return static_cast<std::uint8_t>(v);
    });
}

V sample_jpeg() { return V(kSampleJpeg.begin(), kSampleJpeg.end()); }

V build_pub(const PubStreams& streams) {
    // Each stream is added only when present, so a test can build a file that lacks any of them.
    CfbBuilder b(streams.sector_size);
    if (streams.contents) b.add_stream({"Contents"}, *streams.contents);
    if (streams.quill) b.add_stream({"Quill", "QuillSub", "CONTENTS"}, *streams.quill);
    if (streams.escher) b.add_stream({"Escher", "EscherStm"}, *streams.escher);
    if (streams.escher_delay) {
        using namespace std::string_literals;
        // The s suffix keeps the embedded NUL; a plain literal would stop at it and give the same
        // name both ways.
        const std::string name = streams.delay_name_with_nul ? "EscherDelayStm\0"s : "EscherDelayStm"s;
        const std::array<std::string, 2> path{"Escher", name};
        b.add_stream(std::span<const std::string>(path), *streams.escher_delay);
    }
    return b.build();
}

V build_sample_pub(std::uint64_t extra_picture_bytes) { return build_pub(sample_pub_streams(extra_picture_bytes)); }

// One nonzero extra_picture_bytes chooses both the five-frame layout and the extra record;
// build_sample_pub is this result passed straight to build_pub.
PubStreams sample_pub_streams(std::uint64_t extra_picture_bytes) {
    PubStreams s;
    const std::span<const SampleFrame> frames = sample_frames(extra_picture_bytes != 0);
    s.contents = sample_contents(frames);
    s.quill = sample_quill();
    s.escher = sample_escher(frames);
    s.escher_delay = sample_delay(extra_picture_bytes);
    return s;
}

}  // namespace tw::testsupport
