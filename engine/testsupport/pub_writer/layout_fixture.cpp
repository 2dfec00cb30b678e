/*
 * Builds the three-page layout fixture by writing each stream of the publication separately and
 * packing them with build_pub. build_layout_fixture_pub writes the two PNG records into the delay
 * stream first, so that the second record's offset and size are known before the drawing's picture
 * store is written. After that come the Contents directory, the Quill text and the Escher drawing.
 * Shared numbers tie these streams together. PageId and ItemId values are reference ids in the
 * directory, shape ids in page lists and client ids in the drawing. StoryId values link layout
 * items, drawing text boxes and Quill stories.
 */
#include "testsupport/pub_writer/layout_fixture.h"

#include <string>

#include "testsupport/contents_writer/contents_writer.h"
#include "testsupport/delay_writer/delay_writer.h"
#include "testsupport/escher_writer/escher_writer.h"
#include "testsupport/pub_writer/pub_writer.h"
#include "testsupport/quill_writer/quill_writer.h"

namespace tw::testsupport {
namespace {

using V = std::vector<std::uint8_t>;

// The A4 page in EMUs, at 12,700 to the point: 7,560,000 / 12,700 is about 595.28 points wide and
// 10,692,000 / 12,700 about 841.89 points tall, the size the header gives.
constexpr std::uint32_t kPageWidth = 7'560'000;
constexpr std::uint32_t kPageHeight = 10'692'000;
constexpr double kEmuPerPoint = 12'700;

// Reference ids, as the directory below hands them out.
constexpr std::uint32_t kDocumentId = 256;
// Declared in the order the directory hands ids out, right after the document chunk, so kPage2 is
// 258 and kPage1 is 260; contents() must add the pages and then the 0x59 chunk in exactly this
// order.
enum PageId : std::uint32_t { kMaster = 257, kPage2, kScratch, kPage1, kPage3, kHolder1, kHolder2, kChunk59 };
// Continues from 265 in the order contents() adds its items; moving one item call shifts the id of
// every item after it.
enum ItemId : std::uint32_t {
    kTitle1 = 265, kTitle2, kTitle3,
    kChain3, kChain1, kChain2,  // the trailer lists the chain's third frame first
    kBluePicture, kDeletedPicture, kCentred, kCroppedPicture, kGroupHolder, kGroupText, kGroupPicture, kScratchText,
};

// Story ids.
enum StoryId : std::uint32_t { kTitleStory = 30, kChainStory = 20, kCentredStory, kTurnedStory, kScratchStory };

// Truncates toward zero, so 72 pt gives exactly 914,400 EMU but 297.64 pt gives 3,780,028.
std::int32_t emu(double points) { return static_cast<std::int32_t>(points * kEmuPerPoint); }

// An anchor as the drawing stores it: from the centre of the page.
WriterRect anchor(const FixtureBox& b) {
    // Integer halves of the page, 3,780,000 and 5,346,000. Example: kChainBox1 at (72, 72), 150 x
    // 48, is stored as left -2,865,600, top -4,431,600, right -960,600, bottom -3,822,000.
    constexpr auto half_width = static_cast<std::int32_t>(kPageWidth / 2);
    constexpr auto half_height = static_cast<std::int32_t>(kPageHeight / 2);
    return WriterRect{emu(b.x) - half_width, emu(b.y) - half_height, emu(b.x + b.width) - half_width,
                      emu(b.y + b.height) - half_height};
}

// Text frames of the chain: wide and short, narrow, then large enough for the rest.
constexpr FixtureBox kChainBox1{72, 72, 150, 48};
constexpr FixtureBox kChainBox2{72, 72, 100, 60};
constexpr FixtureBox kChainBox3{72, 72, 400, 200};
constexpr FixtureBox kTitleBox{72, 40, 200, 20};
constexpr FixtureBox kScratchBox{72, 300, 100, 30};

// Writes w01 to w90 with a carriage return in place of the space after every thirtieth word, so
// the chain has three paragraphs; every word is three characters, 360 UTF-16 units in all.
std::u16string chain_text() {
    std::u16string text;
    for (int i = 1; i <= kChainWords; ++i) {
        const std::string word = (i < 10 ? "w0" : "w") + std::to_string(i);
        text.append(word.begin(), word.end());
        text.push_back(i % 30 == 0 ? u'\r' : u' ');
    }
    return text;
}

// Widens ASCII to UTF-16 one char per unit and ends the story with a paragraph mark.
std::u16string utf16(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()) + u"\r"; }

// The stories are stored back to back in one text with a length for each, and ids must stay
// index-aligned with texts: chain, centred, turned and scratch come first, then the titles with
// ids 30, 31 and 32 in kPageWords order.
V quill() {
    std::vector<std::u16string> texts{chain_text(), utf16(kCentredWord), utf16(kRotatedWord), utf16(kScratchWord)};
    std::vector<std::uint32_t> ids{kChainStory, kCentredStory, kTurnedStory, kScratchStory};
    for (std::uint32_t i = 0; i < kPageWords.size(); ++i) {
        texts.push_back(utf16(kPageWords[i]));
        ids.push_back(kTitleStory + i);
    }
    QuillDocument doc;
    doc.text.emplace();
    doc.story_lengths.emplace();
    for (const std::u16string& text : texts) {
        *doc.text += text;
        doc.story_lengths->push_back(static_cast<std::uint32_t>(text.size()));
    }
    doc.story_ids = ids;
    return doc.build().bytes;
}

V contents() {
    ContentsWriter w;
    w.add_placeholders(kDocumentId);
    // The page list gives the three pages in reading order, then the scratch area, the 0x59 chunk
    // and the two holders, which differs from the order in which the pages are added below.
    w.add_document_chunk(kPageWidth, kPageHeight,
                         std::vector<std::uint32_t>{kMaster, kPage1, kPage2, kPage3, kScratch, kChunk59, kHolder1,
                                                    kHolder2});
    // Pages are added in trailer order (master, page 2, scratch, page 1, page 3, then two empty
    // holders), which gives them their PageId values.
    w.add_page({.shape_ids = {}, .name = "Master Page A", .master = true, .master_property = true}, kDocumentId);
    w.add_page({.shape_ids = {kTitle2, kChain2, kCroppedPicture}, .master_link = kMaster}, kDocumentId);
    w.add_page({.shape_ids = {kScratchText}}, kDocumentId);
    w.add_page({.shape_ids = {kTitle1, kChain1, kBluePicture, kDeletedPicture, kCentred}, .master_link = kMaster},
               kDocumentId);
    w.add_page({.shape_ids = {kTitle3, kChain3, kGroupHolder}, .master_link = kMaster}, kDocumentId);
    w.add_page({}, kDocumentId);
    w.add_page({}, kDocumentId);
    // Added after every page so that it takes kChunk59, 264.
    w.add_reference({.chunk_type = 0x59, .offset = w.add_chunk(PropertyWriter().u16(1, 0)), .parent_id = kDocumentId,
                     .shape_id = {}});
    // Adds a layout item with no rectangle; only its type, parent, story and chain place vary
    // between calls.
    const auto item = [&](std::uint32_t type, std::uint32_t parent, std::optional<std::uint32_t> story = {},
                          std::optional<std::uint32_t> place = {}) {
        w.add_item(type, {.rect = {}, .chunk_shape_id = {}, .reference_shape_id = {}, .parent_id = parent,
                          .story_id = story, .chain_position = place});
    };
    item(0x01, kPage1, kTitleStory);
    item(0x01, kPage2, kTitleStory + 1);
    item(0x01, kPage3, kTitleStory + 2);
    // The chain items follow trailer order: the third frame at place 2, the first with no place,
    // the second at place 1, so a reader must order them by place and not by listing.
    item(0x01, kPage3, kChainStory, 2);
    item(0x01, kPage1, kChainStory);
    item(0x01, kPage2, kChainStory, 1);
    item(0x31, kPage1);
    item(0x31, kPage1);
    item(0x01, kPage1, kCentredStory);
    item(0x31, kPage2);
    // The group holder has type 0x30 and is the parent of the next two items, which no page lists.
    item(0x30, kPage3);
    item(0x01, kGroupHolder, kTurnedStory);
    item(0x31, kGroupHolder);
    item(0x01, kScratch, kScratchStory);
    return w.build();
}

// The client id is the layout reference id, which ties a drawing shape to its directory item; a
// text shape also names its story.
ShapeSpec text_shape(std::uint32_t client, std::uint32_t story, const FixtureBox& box) {
    return ShapeSpec{.anchor = anchor(box), .textbox_id = story, .client_id = client};
}

ShapeSpec picture_shape(std::uint32_t client, std::uint32_t entry, const FixtureBox& box) {
    return ShapeSpec{.anchor = anchor(box), .client_id = client, .picture_id = entry};
}

// Entry 1 has no size and stands for the deleted picture; entry 2 covers the first delay record
// from offset 0, and entry 3 the second from blue_offset.
V escher(std::uint32_t red_green_size, std::uint32_t blue_offset, std::uint32_t blue_size) {
    EscherWriter w;
    w.picture_store({StoreEntrySpec{0, 0, 0}, StoreEntrySpec{6, red_green_size, 0},
                     StoreEntrySpec{6, blue_size, blue_offset}});
    w.open(kEscherDrawing);
    w.atom(0xF008, std::vector<std::uint8_t>{16, 0, 0, 0, 0, 4, 0, 0});
    w.open(kEscherGroup);
    // The top group's own shape, spid 1024, with an empty group rectangle.
    w.shape(ShapeSpec{.group = true, .spid = 1024, .group_rect = WriterRect{0, 0, 0, 0}});
    // Title shapes 265 to 267 with stories 30 to 32, all in the same box on their pages.
    for (std::uint32_t i = 0; i < kPageWords.size(); ++i) {
        w.shape(text_shape(kTitle1 + i, kTitleStory + i, kTitleBox));
    }
    // The chain shapes in the same third-first order as the trailer.
    w.shape(text_shape(kChain3, kChainStory, kChainBox3));
    w.shape(text_shape(kChain1, kChainStory, kChainBox1));
    w.shape(text_shape(kChain2, kChainStory, kChainBox2));
    w.shape(picture_shape(kBluePicture, 3, kBluePictureBox));
    w.shape(picture_shape(kDeletedPicture, 1, kDeletedPictureBox));
    // 297.64 pt truncates to 28 EMU right of the centre line, so left is set to exactly 0 below.
    ShapeSpec centred = text_shape(kCentred, kCentredStory, FixtureBox{297.64, kCentredTop, 150, 30});
    centred.anchor->left = 0;  // on the centre line, so the file leaves the edge out
    centred.anchor_edges = 0x0E;
    w.shape(centred);
    ShapeSpec cropped = picture_shape(kCroppedPicture, 2, kCroppedPictureBox);
    // A left crop of one half in 16.16 fixed point cuts away the red half and leaves the green.
    cropped.extra_properties = {{kPropCropLeft, static_cast<std::uint32_t>(fixed_16_16(0.5))}};
    w.shape(cropped);
    // The group is 240 x 60 before it is turned; what the file stores is that box turned about its centre.
    w.open(kEscherGroup);
    // Children use a 2400 x 600 group space: the text fills 0 to 1200 and the picture 1200 to
    // 2400, each half of the unturned 240 x 60 box.
    w.shape(ShapeSpec{.group = true, .anchor = anchor(kTurnedGroupBox), .group_rect = WriterRect{0, 0, 2400, 600},
                      .client_id = kGroupHolder, .rotation = fixed_16_16(90)});
    w.shape(ShapeSpec{.child_anchor = WriterRect{0, 0, 1200, 600}, .textbox_id = kTurnedStory,
                      .client_id = kGroupText});
    w.shape(ShapeSpec{.child_anchor = WriterRect{1200, 0, 2400, 600}, .client_id = kGroupPicture, .picture_id = 3});
    w.close();
    // Added after the turned group closes, so it belongs to the top group again.
    w.shape(text_shape(kScratchText, kScratchStory, kScratchBox));
    w.close();
    // The background: directly in the drawing, flagged, with no anchor.
    w.shape(ShapeSpec{.extra_flags = kShapeFlagBackground});
    w.close();
    return w.finish();
}

}  // namespace

std::vector<std::uint8_t> build_layout_fixture_pub() {
    // Record 1: red on the left half, green on the right. Record 2: blue.
    const V red_green = make_png(40, 20, [](std::uint32_t x, std::uint32_t, int c) {
        if (x < 20) return static_cast<std::uint8_t>(c == 0 ? 220 : 20);
        return static_cast<std::uint8_t>(c == 1 ? 200 : 20);
    });
    const V blue = make_png(20, 20, [](std::uint32_t, std::uint32_t, int c) {
        return static_cast<std::uint8_t>(c == 2 ? 220 : 20);
    });
    DelayStreamWriter delay;
    delay.image(kBlipPng, single_id_instance(kBlipPng), red_green);
    // The stream's length after the first record is where the second record starts.
    const auto blue_offset = static_cast<std::uint32_t>(delay.data().size());
    delay.image(kBlipPng, single_id_instance(kBlipPng), blue);
    const auto blue_size = static_cast<std::uint32_t>(delay.data().size() - blue_offset);

    PubStreams streams;
    streams.contents = contents();
    streams.quill = quill();
    // blue_offset is passed twice because the first record runs from 0 up to where the second
    // begins, so that length is also red_green_size.
    streams.escher = escher(blue_offset, blue_offset, blue_size);
    streams.escher_delay = delay.take();
    return build_pub(streams);
}

}  // namespace tw::testsupport
