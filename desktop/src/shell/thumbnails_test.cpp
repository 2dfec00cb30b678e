/*
 * Checks the thumbnail pipeline piece by piece and end to end: the edge clamp, fit_within's sizes,
 * resample's averaging and blending, make_thumbnails on files written into a temporary data home,
 * the GIF first-frame cut, and the JSON and Base64 text. The end-to-end tests put pictures under
 * home.exports(), inside the application data folder. Each accepted thumbnail is judged by
 * decoding its data URL back to JPEG bytes, so both its stated size and the encoded frame are
 * checked.
 */
#include "shell/thumbnails.h"

#include <openssl/evp.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/gif_first_frame.h"
#include "shell/picture_codec.h"
#include "shell/picture_files_test_support.h"
#include "shell/resample.h"
#include "shell/shell_test_support.h"

namespace tw::shell {
namespace {

using test::DataHome;
using test::JpegFrame;
using test::Pixels;
using test::write_file;

// The JPEG inside a data URL, decoded with OpenSSL's Base64.
Pixels jpeg_of(const std::string& data_url) {
    const std::string prefix = "data:image/jpeg;base64,";
    EXPECT_TRUE(data_url.starts_with(prefix));
    const std::string text = data_url.substr(prefix.size());
    // Every four Base64 characters decode to at most three bytes, and the three spare bytes cover
    // text whose length is not a multiple of four; for "Zg==" the buffer is 3 + 3 = 6 bytes before
    // trimming.
    Pixels bytes(text.size() / 4 * 3 + 3);
    const int n = EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                  static_cast<int>(text.size()));
    // EVP_DecodeBlock gives -1 for text it cannot decode; the size is then taken as zero, which
    // leaves an empty byte vector.
    EXPECT_GE(n, 0);
    // EVP_DecodeBlock counts the padding as zero bytes.
    std::size_t size = static_cast<std::size_t>(std::max(n, 0));
    // One byte comes off per trailing '=': "Zg==" decodes to 3 counted bytes, and its two pads
    // bring that down to 1.
    for (std::size_t i = text.size(); i > 0 && text[i - 1] == '='; --i) --size;
    bytes.resize(size);
    return bytes;
}

// Every thumbnail's data URL holds a baseline JPEG whose frame is the thumbnail's stated size.
void expect_baseline_jpeg_of_stated_size(const Thumbnail& thumbnail) {
    const auto frame = test::jpeg_frame(jpeg_of(thumbnail.data_url));
    ASSERT_TRUE(frame) << thumbnail.name;
    EXPECT_EQ(frame->marker, 0xC0) << thumbnail.name;
    EXPECT_EQ(frame->width, thumbnail.width) << thumbnail.name;
    EXPECT_EQ(frame->height, thumbnail.height) << thumbnail.name;
}

TEST(ThumbnailEdge, ClampedTo64Through400) {
    // Zero is raised to 64, and the largest std::uint32_t still gives 400, so neither end of the
    // range wraps.
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {
        {0, 64}, {64, 64}, {65, 65}, {240, 240}, {400, 400}, {401, 400}, {4'000'000, 400}, {4294967295u, 400}};
    for (const auto& [requested, used] : cases) EXPECT_EQ(thumbnail_edge(requested), used) << requested;
}

TEST(FitWithin, AspectKeptRoundedAndNeverZero) {
    struct Case {
        std::uint32_t width, height, edge;
        Size fitted;
    };
    // The longer side becomes the edge, and the shorter one is scaled by the same factor and
    // rounded to nearest: 3x2 at 400 gives 2 * 400 / 3 = 266.7, so 267; 333x1000 at 64 gives 21.3,
    // so 21. Small pictures are enlarged, as 100x50 becomes 240x120.
    const Case cases[] = {
        {1000, 500, 240, {240, 120}}, {100, 50, 240, {240, 120}}, {1000, 1, 64, {64, 1}},
        {1, 1000, 64, {1, 64}},       {333, 1000, 64, {21, 64}},  {3, 2, 400, {400, 267}},
        {5, 1, 64, {64, 13}},         {240, 240, 240, {240, 240}}, {1, 1, 400, {400, 400}},
        {10000, 3, 400, {400, 1}},    // 0.12 rounds to 0 and is raised to 1
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fit_within(c.width, c.height, c.edge), c.fitted) << c.width << "x" << c.height << " at " << c.edge;
    }
}

RgbImage image_of(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> pixels) {
    return {width, height, std::move(pixels)};
}

TEST(Resample, BoxMeansWhenShrinkingAndBlendsWhenEnlarging) {
    struct Case {
        const char* what;
        RgbImage source;
        Size target;
        std::vector<std::uint8_t> expected;
    };
    // Shrinking averages each block: the second 2x2 block holds red 100, green 100 and blue 101
    // once each among four pixels, giving 25, 25 and 25.25, which rounds to 25. Enlarging keeps
    // the outer pixels at the end colours and mixes between them by position, so 50 and 150 are a
    // quarter and three quarters of 200.
    const Case cases[] = {
        {"2x2 blocks", image_of(4, 2, {0, 0, 0, 10, 20, 30, 100, 0, 0, 0, 0, 0,  //
                                       4, 8, 12, 2, 4, 6, 0, 100, 0, 0, 0, 101}),
         {2, 1}, {4, 8, 12, 25, 25, 25}},
        // Five columns into two: blocks of three and two, each source pixel counted once.
        {"uneven blocks", image_of(5, 1, {3, 0, 0, 6, 0, 0, 9, 0, 0, 100, 0, 0, 200, 0, 0}), {2, 1},
         {6, 0, 0, 150, 0, 0}},
        {"halves round up", image_of(2, 1, {1, 2, 3, 2, 3, 4}), {1, 1}, {2, 3, 4}},
        {"enlarged by position", image_of(2, 1, {0, 0, 0, 200, 100, 40}), {4, 1},
         {0, 0, 0, 50, 25, 10, 150, 75, 30, 200, 100, 40}},
        {"enlarged down a column", image_of(1, 2, {0, 0, 0, 80, 80, 80}), {1, 4}, {0, 0, 0, 20, 20, 20, 60, 60, 60,
                                                                                    80, 80, 80}},
        {"same size is a copy", image_of(2, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}), {2, 2},
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {"one pixel to many", image_of(1, 1, {9, 8, 7}), {3, 2}, {9, 8, 7, 9, 8, 7, 9, 8, 7, 9, 8, 7, 9, 8, 7, 9, 8, 7}},
    };
    for (const Case& c : cases) {
        const RgbImage out = resample(view_of(c.source), c.target);
        EXPECT_EQ(out.width, c.target.width) << c.what;
        EXPECT_EQ(out.height, c.target.height) << c.what;
        EXPECT_EQ(out.pixels, c.expected) << c.what;
    }
}

TEST(Resample, AlphaIsDroppedWithoutCompositing) {
    // Two RGBA pixels, the second fully transparent: its stored colour counts as it is.
    const std::vector<std::uint8_t> rgba = {10, 20, 30, 255, 250, 240, 230, 0};
    const PixelView view{2, 1, 4, 8, rgba.data()};
    // The alpha byte is skipped and colours are averaged as stored: (10 + 250) / 2, (20 + 240) / 2
    // and (30 + 230) / 2 are each 130, so the transparent pixel weighs as much as the opaque one.
    EXPECT_EQ(resample(view, {1, 1}).pixels, (std::vector<std::uint8_t>{130, 130, 130}));
    EXPECT_EQ(resample(view, {2, 1}).pixels, (std::vector<std::uint8_t>{10, 20, 30, 250, 240, 230}));
}

// Each test gets its own DataHome. SetUp makes its exports folder, and put writes a file there and
// returns its path as text, which the tests below expect back as the thumbnail's source path.
class ThumbnailsTest : public ::testing::Test {
protected:
    void SetUp() override {
        services = platform_services();
        std::filesystem::create_directories(home.exports());
    }

    std::string put(const std::string& name, const Pixels& bytes) {
        write_file(home.exports() / name, bytes);
        return (home.exports() / name).string();
    }

    DataHome home;
    ShellServices services;
};

TEST_F(ThumbnailsTest, SizesFollowTheClampedEdge) {
    const std::string wide = put("wide.png", test::solid_png(1000, 500));
    const std::string small = put("small.png", test::solid_png(100, 50));
    const std::string thin = put("thin.png", test::solid_png(1000, 1));
    struct Case {
        std::string path;
        std::uint32_t max_edge;
        Size size;
    };
    // Each case goes through the clamp and then the fit: wide is 1000x500, so max_edge 0 becomes
    // edge 64 and a 64x32 thumbnail, while 65 gives 65x32.5, rounded to 33.
    const Case cases[] = {
        {wide, 240, {240, 120}}, {small, 240, {240, 120}}, {thin, 64, {64, 1}},  {wide, 0, {64, 32}},
        {wide, 65, {65, 33}},    {wide, 400, {400, 200}},  {wide, 4'000'000, {400, 200}},
    };
    for (const Case& c : cases) {
        const auto thumbnails = make_thumbnails({c.path}, c.max_edge, services);
        ASSERT_TRUE(thumbnails) << thumbnails.error();
        ASSERT_EQ(thumbnails->size(), 1u) << c.path;
        const Thumbnail& t = thumbnails->front();
        EXPECT_EQ((Size{t.width, t.height}), c.size) << c.path << " at " << c.max_edge;
        EXPECT_EQ(t.source_path, c.path);
        EXPECT_EQ(t.name, std::filesystem::path(c.path).filename().string());
        expect_baseline_jpeg_of_stated_size(t);
    }
}

// Only files inside the application data folder, judged on canonical paths by whole components.
TEST_F(ThumbnailsTest, OnlyFilesInsideTheAppFolderAreRead) {
    const Pixels png = test::solid_png(20, 10);
    const std::string inside = put("inside.png", png);
    const std::filesystem::path data = home.app().parent_path();
    write_file(data / "com.corvale.tarnwickX" / "sibling.png", png);
    write_file(home.scratch() / "documents" / "mine.png", png);
    std::filesystem::create_symlink(home.scratch() / "documents" / "mine.png", home.exports() / "link-out.png");
    std::filesystem::create_symlink(home.exports() / "inside.png", home.scratch() / "link-in.png");

    // Four of these resolve outside the app folder and are dropped: the sibling beside it (named
    // directly and through ".."), the documents file, and the link in exports that points out. The
    // dotted path and the outside link that points in both resolve to inside.png.
    const std::vector<std::string> paths = {
        (data / "com.corvale.tarnwickX" / "sibling.png").string(),
        (home.scratch() / "documents" / "mine.png").string(),
        (home.app() / ".." / "com.corvale.tarnwickX" / "sibling.png").string(),
        (home.exports() / "link-out.png").string(),
        (home.exports() / ".." / "exports" / "." / "inside.png").string(),
        (home.scratch() / "link-in.png").string(),
    };
    const auto thumbnails = make_thumbnails(paths, 240, services);
    ASSERT_TRUE(thumbnails) << thumbnails.error();
    ASSERT_EQ(thumbnails->size(), 2u);
    // Both reach the same file: each is answered with the canonical path, not the text that was sent.
    for (const Thumbnail& t : *thumbnails) {
        EXPECT_EQ(t.source_path, inside);
        EXPECT_EQ(t.name, "inside.png");
    }
}

TEST_F(ThumbnailsTest, FilesThatGiveNoThumbnailAreLeftOutInOrder) {
    const Pixels png = test::solid_png(30, 20);
    const Pixels jpeg = [&] {
        const auto encoded = encode_jpeg(RgbImage{8, 8, std::vector<std::uint8_t>(8 * 8 * 3, 128)});
        return encoded.value_or(Pixels{});
    }();
    ASSERT_FALSE(jpeg.empty());
    const std::vector<std::uint8_t> grey(12 * 7, 77);
    const std::vector<std::uint16_t> deep(5 * 5 * 3, 40000);
    std::filesystem::create_directories(home.exports() / "folder.png");
    // The empty, folder and missing entries are not regular files of at least one byte. A JPEG
    // named .png and a PNG named .bmp fail the decoder their extension picks, and a name with no
    // extension gets none. The wmf and webp files are dropped too. b.JPG comes through, so the
    // case of its extension does not matter, and grey and 16-bit PNGs decode as well.
    const std::vector<std::string> paths = {
        put("a.png", png),
        put("empty.png", {}),
        (home.exports() / "folder.png").string(),
        (home.exports() / "missing.png").string(),
        put("b.JPG", jpeg),
        put("metafile.wmf", Pixels{0xD7, 0xCD, 0xC6, 0x9A, 0, 0}),
        put("picture.webp", Pixels{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'E', 'B', 'P'}),
        put("jpeg-inside.png", jpeg),
        put("png-inside.bmp", png),
        put("noext", png),
        put("c.apng", png),
        put("d.bmp", test::make_bmp(6, 4, [](std::uint32_t x, std::uint32_t, int) { return std::uint8_t(x * 40); })),
        put("e.gif", test::make_gif(5, 3, {1, 0})),
        put("f.tiff", test::solid_tiff(9, 9)),
        put("g.jfif", jpeg),
        put("h-grey.png", test::png_of_format(12, 7, PNG_FORMAT_GRAY, grey.data())),
        put("i-16-bit.png", test::png_of_format(5, 5, PNG_FORMAT_LINEAR_RGB, deep.data())),
    };
    const auto thumbnails = make_thumbnails(paths, 64, services);
    ASSERT_TRUE(thumbnails) << thumbnails.error();
    std::vector<std::string> names;
    for (const Thumbnail& t : *thumbnails) {
        names.push_back(t.name);
        expect_baseline_jpeg_of_stated_size(t);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"a.png", "b.JPG", "c.apng", "d.bmp", "e.gif", "f.tiff", "g.jfif",
                                                "h-grey.png", "i-16-bit.png"}));
}

// The first frame of an animation is the picture: white here, though the second frame is black.
TEST_F(ThumbnailsTest, AnimatedGifShowsItsFirstFrameAndTransparencyShowsStoredColour) {
    const std::string gif = put("anim.gif", test::make_gif(4, 4, {1, 0, 0}));
    const std::string clear = put("clear.png", test::make_png(8, 8, 4, [](std::uint32_t, std::uint32_t, int c) {
        return std::uint8_t(c == 0 ? 230 : c == 3 ? 0 : 20);
    }));
    const auto thumbnails = make_thumbnails({gif, clear}, 64, services);
    ASSERT_TRUE(thumbnails);
    ASSERT_EQ(thumbnails->size(), 2u);
    // The GIF's first frame is white, and clear.png stores red 230 with green and blue 20 behind
    // an alpha of 0; that colour must come through as stored rather than blended with a
    // background.
    const std::uint8_t expected[2][3] = {{255, 255, 255}, {230, 20, 20}};
    for (std::size_t i = 0; i < 2; ++i) {
        const Pixels jpeg = jpeg_of((*thumbnails)[i].data_url);
        // The thumbnail is decoded with gdk-pixbuf's own JPEG loader, apart from the code under
        // test. The pixbuf belongs to the loader, so unreffing the loader releases both.
        GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("jpeg", nullptr);
        ASSERT_TRUE(gdk_pixbuf_loader_write(loader, jpeg.data(), jpeg.size(), nullptr));
        ASSERT_TRUE(gdk_pixbuf_loader_close(loader, nullptr));
        GdkPixbuf* decoded = gdk_pixbuf_loader_get_pixbuf(loader);
        ASSERT_NE(decoded, nullptr);
        EXPECT_EQ(gdk_pixbuf_get_n_channels(decoded), 3);
        // Both sources are square, so at edge 64 both thumbnails are 64x64, and row 32, column 32
        // at three bytes a pixel is their centre.
        const guint8* centre = gdk_pixbuf_read_pixels(decoded) + 32 * gdk_pixbuf_get_rowstride(decoded) + 32 * 3;
        // A tolerance of 6 leaves room for JPEG's lossy coding of a flat colour.
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(centre[c], expected[i][c], 6) << (*thumbnails)[i].name << " " << c;
        g_object_unref(loader);
    }
}

// A complete picture that claims 20,000 x 20,000 pixels (400 million) is refused before it is decoded; decoding
// it would take more than a gigabyte.
TEST_F(ThumbnailsTest, PicturesOverThePixelBudgetAreRefusedUndecoded) {
    const Pixels huge = test::huge_black_png(20'000, 20'000);
    // The file is under 200,000 bytes, far below the 64 MiB file limit, so only its claimed pixel
    // count can cause the refusal.
    EXPECT_LT(huge.size(), std::size_t{200'000});
    const std::string path = put("huge.png", huge);
    // A copy cut to its first 200 bytes gives no thumbnail either.
    const std::string truncated = put("huge-cut.png", Pixels(huge.begin(), huge.begin() + 200));
    const std::string fine = put("fine.png", test::huge_black_png(2'000, 1'000));
    const auto thumbnails = make_thumbnails({path, truncated, fine}, 240, services);
    ASSERT_TRUE(thumbnails);
    ASSERT_EQ(thumbnails->size(), 1u);
    EXPECT_EQ(thumbnails->front().name, "fine.png");
    EXPECT_EQ((Size{thumbnails->front().width, thumbnails->front().height}), (Size{240, 120}));
}

TEST_F(ThumbnailsTest, RejectedOnlyWhenTheAppFolderCannotBeEstablished) {
    // An empty list with a resolvable app folder gives an empty array, which is written as "[]",
    // not an error.
    auto thumbnails = make_thumbnails({}, 240, services);
    ASSERT_TRUE(thumbnails);
    EXPECT_TRUE(thumbnails->empty());
    EXPECT_EQ(thumbnails_json(*thumbnails), "[]");

    // With the app folder removed its canonicalisation fails, and the system's message follows the
    // fixed lead.
    std::filesystem::remove_all(home.app());
    thumbnails = make_thumbnails({}, 240, services);
    ASSERT_FALSE(thumbnails);
    EXPECT_EQ(thumbnails.error(), "Could not resolve the app folder: No such file or directory (os error 2)");

    // A copy of the services whose app_data_folder itself fails shows that function's own reason
    // passed through after the same lead.
    ShellServices no_home = services;
    no_home.app_data_folder = []() -> std::expected<std::filesystem::path, std::string> {
        return std::unexpected(std::string("no home"));
    };
    thumbnails = make_thumbnails({}, 240, no_home);
    ASSERT_FALSE(thumbnails);
    EXPECT_EQ(thumbnails.error(), "Could not resolve the app folder: no home");
}

// Only the first image reaches the decoder; what does not parse that far goes on unchanged.
TEST(GifFirstFrame, CutsAfterTheFirstImage) {
    const Pixels three = test::make_gif(3, 2, {1, 0, 1});
    const Pixels one = test::make_gif(3, 2, {1});
    // local_table is the one-frame GIF changed so that its first image carries a two-entry colour
    // table of six bytes. local_three drops local_table's last byte and appends the two-frame GIF
    // from its 20th byte on, and the cut must give back exactly local_table.
    Pixels local_table = one;  // the first image with a local colour table of two entries
    local_table[19 + 8 + 9] = 0x80;
    local_table.insert(local_table.begin() + 19 + 8 + 10, {1, 2, 3, 4, 5, 6});
    Pixels local_three = local_table;
    local_three.pop_back();
    const Pixels more = test::make_gif(3, 2, {0, 0});
    local_three.insert(local_three.end(), more.begin() + 19, more.end());
    struct Case {
        const char* what;
        Pixels gif;
        Pixels expected;
    };
    const Case cases[] = {
        {"three frames", three, one},
        {"one frame", one, one},
        {"a local colour table", local_three, local_table},
        {"cut inside the first image", Pixels(three.begin(), three.begin() + 40), Pixels(three.begin(), three.begin() + 40)},
        {"an unknown block", Pixels{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, 0x99, 1, 2},
         Pixels{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, 0x99, 1, 2}},
        {"header only", Pixels(three.begin(), three.begin() + 10), Pixels(three.begin(), three.begin() + 10)},
        {"a sub-block length past the end", Pixels{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, 0x21, 0xF9, 200},
         Pixels{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, 0x21, 0xF9, 200}},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> storage;
        const std::span<const std::uint8_t> cut = gif_first_frame(c.gif, storage);
        EXPECT_EQ(Pixels(cut.begin(), cut.end()), c.expected) << c.what;
    }
}

TEST(ThumbnailsJson, KeysInOrder) {
    const std::vector<Thumbnail> list = {{"/a/b.png", "b.png", "data:image/jpeg;base64,AA==", 240, 120}};
    // The keys come out in the order the header lists them, and width and height as bare JSON
    // integers.
    EXPECT_EQ(thumbnails_json(list), "[{\"sourcePath\":\"/a/b.png\",\"name\":\"b.png\",\"dataUrl\":"
                                     "\"data:image/jpeg;base64,AA==\",\"width\":240,\"height\":120}]");
}

TEST(Base64Text, StandardAlphabetWithPadding) {
    // "\xfb\xff" encodes to "+/8=", so the two characters beyond letters and digits are '+' and
    // '/'. One byte left over is padded with "==", two with "=".
    const std::pair<std::string, std::string> cases[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"\xfb\xff", "+/8="}};
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(base64_text(Pixels(in.begin(), in.end())), out);
    }
}

}  // namespace
}  // namespace tw::shell
