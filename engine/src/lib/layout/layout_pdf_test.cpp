// Laid-out documents written as PDFs and read back by tools that share no code with our writer: a synthetic page
// with every kind of frame and picture, and every real file of the corpus that has a page to rebuild.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "lib/layout/layout.h"
#include "mspub/publication/publication.h"
#include "pdf/pdf.h"
#include "testsupport/pdf_check/pdf_check.h"
#include "testsupport/corpus/corpus.h"
#include "testsupport/pub_writer/pub_writer.h"

namespace tw {
namespace {

// Lays out documents with assemble_layout, writes each with write_layout_pdf into its own
// temporary directory, and reads the PDF back with the pdf_check tools. One test builds a two-page
// publication by hand with a text frame, four pictures (PNG, JPEG, a half-transparent PNG and an
// EMF that is not prepared), a table and a shape; the other lays out every corpus file that
// parses. expect_readable holds the checks both share: page count and sizes, each text frame's
// first word, and the counts of image objects and soft masks. Both tests skip when the tools are
// missing, and the corpus test also skips when the corpus directory is absent.
const std::filesystem::path kCorpus = TW_CORPUS_DIR;
constexpr std::string_view kVersion = "Microsoft Publisher 2002\xE2\x80\x93" "2019";

// Owns a fresh temporary directory holding layout.pdf and removes it with its contents when
// destroyed; copying is deleted so that no two objects remove the same directory.
class TempPdf {
public:
    explicit TempPdf(const std::vector<std::uint8_t>& bytes) {
        // mkdtemp fills in the XXXXXX inside the buffer itself, so the pattern has to be a
        // writable string; the filled name becomes the directory.
        std::string pattern = (std::filesystem::temp_directory_path() / "tw-layout-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) dir_ = pattern;
        std::ofstream(path(), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                      static_cast<std::streamsize>(bytes.size()));
    }
    ~TempPdf() {
        std::error_code ec;
        // The error_code overload keeps remove_all from throwing out of a destructor.
        std::filesystem::remove_all(dir_, ec);
    }
    TempPdf(const TempPdf&) = delete;
    TempPdf& operator=(const TempPdf&) = delete;
    std::filesystem::path path() const { return dir_ / "layout.pdf"; }

private:
    std::filesystem::path dir_;
};

// An 8-bit RGBA PNG, half of it transparent, written by libpng.
std::vector<std::uint8_t> rgba_png(std::uint32_t width, std::uint32_t height) {
    // The size is computed in std::size_t so width * height * 4 does not wrap in 32 bits.
    std::vector<std::uint8_t> pixels(std::size_t{width} * height * 4);
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        const std::size_t x = (i / 4) % width;
        // Red rises by 40 per column and wraps in the byte cast: column 7 gives 280, stored as 24.
        pixels[i] = static_cast<std::uint8_t>(40 * x);
        pixels[i + 1] = 120;
        pixels[i + 2] = 200;
        // Columns left of the middle are fully transparent; for width 8, columns 0 to 3 have alpha
        // 0 and columns 4 to 7 have alpha 255.
        pixels[i + 3] = x < width / 2 ? 0 : 255;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With a null buffer, libpng only reports the size it needs; the second call writes into a
    // buffer of that size, and the resize trims it to the bytes actually written. On failure the
    // result is empty, which the test asserts against.
    png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
    std::vector<std::uint8_t> png(size);
    if (!png_image_write_to_memory(&image, png.data(), &size, 0, pixels.data(), 0, nullptr)) return {};
    png.resize(size);
    return png;
}

// The first word (letters and digits) of a text frame's first line, when the line starts with one.
std::string first_word(const std::vector<std::string>& lines) {
    if (lines.empty()) return {};
    std::string word;
    for (char c : lines.front()) {
        // The cast to unsigned char keeps isalnum defined for bytes above 127; the first space or
        // punctuation mark ends the word.
        if (!std::isalnum(static_cast<unsigned char>(c))) break;
        word.push_back(c);
    }
    return word;
}

struct PdfFacts {
    std::size_t drawn_images = 0;  // distinct image objects drawn on the pages
    std::size_t soft_masks = 0;
};

// The checks every laid-out PDF must pass: well formed, one page per layout page plus the notes page, each at
// its size, each text frame's first word on its page, and every prepared image drawn (with its soft mask).
void expect_readable(const LayoutDocument& doc, const std::filesystem::path& pdf) {
    // The extra page is the notes page written after the layout pages.
    EXPECT_EQ(pdf_check::structural_problems(pdf, doc.pages.size() + 1), "");
    const auto boxes = pdf_check::page_boxes(pdf);
    ASSERT_TRUE(boxes) << boxes.error();
    ASSERT_EQ(boxes->size(), doc.pages.size() + 1);
    for (std::size_t i = 0; i < doc.pages.size(); ++i) {
        EXPECT_NEAR((*boxes)[i].width, doc.pages[i].width, 0.01) << "page " << i + 1;
        EXPECT_NEAR((*boxes)[i].height, doc.pages[i].height, 0.01) << "page " << i + 1;
    }

    for (std::size_t i = 0; i < doc.pages.size(); ++i) {
        const LayoutPage& page = doc.pages[i];
        const auto text = pdf_check::page_text(pdf, static_cast<int>(i + 1));
        ASSERT_TRUE(text) << text.error();
        for (const LayoutItem& item : page.items) {
            const auto* frame = std::get_if<layout::TextFrame>(&item.content);
            if (frame == nullptr || !frame->lines) continue;
            // Only a frame wholly on the page, with room for a line and for a short word, must show it.
            const std::string word = first_word(*frame->lines);
            // Example from the synthetic test: its text frame spans 720,000 to 6,840,000 EMU
            // across and 720,000 to 2,000,000 EMU down. That is about 481.9 by 100.8 points, and
            // its word "Headline" has 8 letters, so it is checked.
            const bool on_page = item.x >= 0 && item.y >= 0 && item.x + item.width <= page.width &&
                                 item.y + item.height <= page.height;
            if (word.size() < 2 || word.size() > 8 || !on_page || item.height < 12 || item.width < 72) continue;
            EXPECT_NE(text->find(word), std::string::npos) << "page " << i + 1 << ": " << word;
        }
    }

    const auto rows = pdf_check::list_images(pdf);
    ASSERT_TRUE(rows) << rows.error();
    std::set<std::uint64_t> images;
    std::set<std::uint64_t> masks;
    for (const pdf_check::ImageRow& row : *rows) {
        EXPECT_LE(row.page, static_cast<int>(doc.pages.size())) << "the notes page draws no picture";
        (row.type == "smask" ? masks : images).insert(row.object);
    }
    // Prepared images are compared with distinct image objects, and pictures with alpha with
    // distinct soft masks.
    EXPECT_EQ(images.size(), doc.images.size());
    const auto with_alpha = std::count_if(doc.images.begin(), doc.images.end(),
                                          [](const PdfImage& image) { return image.alpha.has_value(); });
    EXPECT_EQ(masks.size(), static_cast<std::size_t>(with_alpha));
}

// Every frame made here is on page slot 0 unless its page is changed afterwards, as second_page's
// is.
PlacedFrame frame(FrameKind kind, EmuRect rect, std::optional<std::uint64_t> picture = std::nullopt,
                  std::optional<std::uint32_t> story = std::nullopt) {
    PlacedFrame f;
    f.kind = kind;
    f.page = 0;
    f.rect = rect;
    f.picture = picture;
    f.textbox = story;
    return f;
}

TEST(LayoutPdf, EveryKindOfFrameAndPictureReadsBack) {
    if (const std::string missing = pdf_check::tools_missing(); !missing.empty()) GTEST_SKIP() << "missing " << missing;
    ParsedPublication p;
    p.is_2002_or_later = true;
    // 7,560,000 by 10,692,000 EMU is about 595.28 by 841.89 points at 914,400 EMU and 72 points
    // per inch.
    p.page_width_emu = 7'560'000;
    p.page_height_emu = 10'692'000;
    p.page_structures = {PageStructure{{1}, std::nullopt, false}, PageStructure{{2}, std::nullopt, false}};
    // The story's id 3 is the textbox number the text frame below names.
    p.stories = {Story{"Headline\rA second paragraph", {}, 3}};
    p.pictures = {EmbeddedPicture{testsupport::sample_png(), 1, PictureKind::Png},
                  EmbeddedPicture{testsupport::sample_jpeg(), 2, PictureKind::Jpeg},
                  EmbeddedPicture{rgba_png(8, 6), 3, PictureKind::Png},
                  EmbeddedPicture{std::vector<std::uint8_t>(40, 7), 4, PictureKind::Emf}};
    ASSERT_FALSE(p.pictures[2].data.empty());
    p.frames = {frame(FrameKind::TextFrame, {720'000, 720'000, 6'840'000, 2'000'000}, std::nullopt, 3),
                frame(FrameKind::Picture, {720'000, 2'200'000, 3'000'000, 4'000'000}, 1),
                frame(FrameKind::Picture, {3'200'000, 2'200'000, 6'000'000, 4'000'000}, 2),
                frame(FrameKind::Picture, {720'000, 4'200'000, 3'000'000, 6'000'000}, 3),
                frame(FrameKind::Picture, {3'200'000, 4'200'000, 6'000'000, 6'000'000}, 4),
                frame(FrameKind::Table, {720'000, 6'200'000, 6'000'000, 7'000'000}),
                frame(FrameKind::Shape, {720'000, 7'200'000, 6'000'000, 8'000'000})};
    // Picture 3 is shown a second time, on slot 1, so the same prepared image is drawn on two
    // pages.
    PlacedFrame second_page = frame(FrameKind::Picture, {720'000, 720'000, 3'000'000, 3'000'000}, 3);
    second_page.page = 1;
    p.frames.push_back(second_page);

    const std::optional<LayoutDocument> doc = assemble_layout(p, kVersion);
    ASSERT_TRUE(doc);
    ASSERT_EQ(doc->pages.size(), 2u);
    // Three images, because the EMF bytes are not prepared. Pictures are prepared in ascending
    // number, so index 2 is picture 3, the transparent PNG.
    ASSERT_EQ(doc->images.size(), 3u);
    ASSERT_TRUE(doc->images[2].alpha.has_value());
    const TempPdf pdf(write_layout_pdf(*doc));
    expect_readable(*doc, pdf.path());

    // The transparent picture is listed on both pages that draw it, each time with its soft mask.
    const auto rows = pdf_check::list_images(pdf.path());
    ASSERT_TRUE(rows) << rows.error();
    std::vector<std::string> kinds;
    for (const auto& row : *rows) kinds.push_back(std::to_string(row.page) + " " + row.type + " " + row.encoding);
    // Page 1 lists the PNG, the JPEG and the transparent PNG with its mask; page 2 repeats the
    // transparent PNG and its mask. The EMF has no row.
    EXPECT_EQ(kinds, (std::vector<std::string>{"1 image image", "1 image jpeg", "1 image image", "1 smask image",
                                               "2 image image", "2 smask image"}));
    // Page 3 is the notes page after the two layout pages, where the picture that was not drawn is
    // explained.
    const auto notes = pdf_check::page_text(pdf.path(), 3);
    ASSERT_TRUE(notes) << notes.error();
    EXPECT_NE(notes->find("picture 4 (EMF (decompressed metafile))"), std::string::npos) << *notes;
}

std::vector<std::filesystem::path> corpus_files() { return testsupport::corpus_pub_files(kCorpus); }

// Every real file with a frame rectangle on a page gets pages, and their PDF reads back.
TEST(LayoutPdfCorpus, EveryRebuiltDocumentReadsBack) {
    if (!std::filesystem::is_directory(kCorpus)) GTEST_SKIP() << "no corpus at " << kCorpus;
    if (const std::string missing = pdf_check::tools_missing(); !missing.empty()) GTEST_SKIP() << "missing " << missing;
    std::size_t laid_out = 0;
    for (const auto& source : corpus_files()) {
        SCOPED_TRACE(source.string());
        std::ifstream in(source, std::ios::binary);
        // The whole file is read through stream iterators; the empty braces are the end iterator.
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        const auto parsed = parse_publisher_file(Bytes(bytes));
        if (!parsed) continue;
        const std::optional<LayoutDocument> doc = assemble_layout(*parsed, kVersion);
        const bool positioned = std::any_of(parsed->frames.begin(), parsed->frames.end(),
                                            [](const PlacedFrame& f) { return f.rect.has_value(); });
        // Across the corpus, a file gets a document exactly when at least one of its frames has a
        // rectangle.
        EXPECT_EQ(doc.has_value(), positioned);
        if (!doc) continue;
        ++laid_out;
        EXPECT_GE(doc->pages.size(), 1u);
        const TempPdf pdf(write_layout_pdf(*doc));
        expect_readable(*doc, pdf.path());
    }
    // Requiring more than 20 laid-out files keeps an empty or unreadable corpus from passing
    // without checking anything.
    EXPECT_GT(laid_out, 20u);
}

}  // namespace
}  // namespace tw
