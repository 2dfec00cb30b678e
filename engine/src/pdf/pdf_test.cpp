/*
 * Unit tests that read the writer's output back by hand. read_pdf follows startxref to the
 * cross-reference table and splits the file into header, object bodies and trailer, failing on any
 * frame that is not where the table says; stream_data checks a stream's bytes against its /Length.
 * The tests cover a golden file, object numbering with and without a soft mask, image bytes, a
 * document with no pages, image resources per page, the header and the version bump, number
 * formatting, filter entries, page objects and the text budget. expect_readers_accept adds checks
 * by external tools only when they are installed.
 */
#include "pdf/pdf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

#include "pdf/pdf_parts.h"
#include "pdf/pdf_test_support.h"
#include "testsupport/pdf_check/pdf_check.h"

namespace tw {
namespace {

using namespace pdf_test;

// The file as a reader sees it: the header, each object's body found through the cross-reference table, and the
// trailer. Fails on anything that does not line up.
struct ReadPdf {
    // The bytes before object 1, or everything up to xref when there are no objects.
    std::string header;
    std::vector<std::string> bodies;  // object n at index n - 1
    // Object offsets in table order, entry 0 excluded.
    std::vector<std::uint64_t> offsets;
    // Everything after the last entry: trailer dictionary, startxref and %%EOF.
    std::string trailer;
};

testing::AssertionResult read_pdf(const std::string& pdf, ReadPdf& read) {
    // The last startxref is the one a reader uses.
    const std::size_t startxref = pdf.rfind("startxref\n");
    if (startxref == std::string::npos) return testing::AssertionFailure() << "no startxref";
    // Skips "startxref\n"; stoull stops at the newline after the digits.
    const std::size_t xref = std::stoull(pdf.substr(startxref + 10));
    // startxref must land exactly on the table's first line.
    if (pdf.compare(xref, 7, "xref\n0 ") != 0) return testing::AssertionFailure() << "startxref misses xref";
    const std::size_t count_end = pdf.find('\n', xref + 7);
    // The count includes entry 0, so it is one more than the number of objects.
    const std::size_t size = std::stoull(pdf.substr(xref + 7, count_end - xref - 7));
    std::size_t entry = count_end + 1;
    if (pdf.compare(entry, 20, "0000000000 65535 f \n") != 0) return testing::AssertionFailure() << "entry 0";
    for (std::size_t n = 1; n < size; ++n) {
        // Entries are a fixed 20 bytes, so entry n starts 20 bytes after entry n - 1.
        entry += 20;
        const std::string line = pdf.substr(entry, 20);
        if (line.substr(10) != " 00000 n \n") return testing::AssertionFailure() << "entry " << n << ": " << line;
        read.offsets.push_back(std::stoull(line.substr(0, 10)));
    }
    read.trailer = pdf.substr(entry + 20);
    read.header = pdf.substr(0, read.offsets.empty() ? xref : read.offsets[0]);
    for (std::size_t n = 1; n < size; ++n) {
        const std::size_t start = read.offsets[n - 1];
        // An object ends where the next one starts, and the last one ends at xref, less 8 for
        // "\nendobj\n": objects at 15 and 60 put object 1's endobj at 52.
        const std::size_t end = (n < read.offsets.size() ? read.offsets[n] : xref) - 8;
        const std::string head = std::to_string(n) + " 0 obj\n";
        if (pdf.compare(start, head.size(), head) != 0 || pdf.compare(end, 8, "\nendobj\n") != 0) {
            return testing::AssertionFailure() << "object " << n << " is not where the table says";
        }
        read.bodies.push_back(pdf.substr(start + head.size(), end - start - head.size()));
    }
    return testing::AssertionSuccess();
}

// The bytes between "stream\n" and "\nendstream" of a stream object's body, checked against its /Length.
std::string stream_data(const std::string& body) {
    // The body must end with "\nendstream"; rfind takes the last /Length before the stream
    // keyword.
    const std::size_t open = body.find(" >>\nstream\n");
    const std::size_t length_at = body.rfind("/Length ", open);
    if (open == std::string::npos || length_at == std::string::npos || !body.ends_with("\nendstream")) return "?";
    // Skips the 11 bytes of " >>\nstream\n" and drops the 10 of "\nendstream".
    const std::string data = body.substr(open + 11, body.size() - open - 11 - 10);
    // "?" and "length mismatch" serve as failure markers that no expected stream in these tests
    // equals.
    return std::stoull(body.substr(length_at + 8)) == data.size() ? data : "length mismatch";
}

// The independent readers accept the file and count its pages.
void expect_readers_accept(const std::vector<std::uint8_t>& pdf, std::size_t pages) {
    // Without the tools the external check is skipped quietly, so the test still passes on its own
    // checks.
    if (const std::string missing = pdf_check::tools_missing(); !missing.empty()) return;
    const ScratchFolder folder;
    EXPECT_EQ(pdf_check::structural_problems(folder.write("checked.pdf", pdf), pages), "");
}

// On a mismatch, the bytes written are saved next to the temporary files so they can be compared
// with the golden file. Writing the document twice must give identical bytes.
TEST(LayoutPdf, SmallDocumentMatchesTheGoldenFileByteForByte) {
    const std::vector<std::uint8_t> pdf = write_layout_pdf(small_document());
    const std::filesystem::path golden = std::filesystem::path(TW_TEST_DATA_DIR) / "small_layout.pdf";
    std::ifstream in(golden, std::ios::binary);
    const std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (as_text(pdf) != expected) {
        const std::filesystem::path actual = std::filesystem::temp_directory_path() / "small_layout.actual.pdf";
        std::ofstream(actual, std::ios::binary).write(reinterpret_cast<const char*>(pdf.data()),
                                                      static_cast<std::streamsize>(pdf.size()));
        ADD_FAILURE() << "the layout PDF differs from " << golden << "; what was written is in " << actual;
    }
    EXPECT_EQ(write_layout_pdf(small_document()), pdf) << "the same document gives the same bytes";
    expect_readers_accept(pdf, 2);
}

// Checks that the hand-made compressed fixtures inflate to the rows they claim, so that a failure
// elsewhere points at the writer rather than at a fixture.
TEST(LayoutPdf, HandMadeImagesHoldWhatTheyClaim) {
    EXPECT_EQ(inflate(kOpaqueIdat.data(), kOpaqueIdat.size(), kOpaqueRows.size()), kOpaqueRows);
    EXPECT_EQ(inflate(kColourPlane.data(), kColourPlane.size(), kColourRows.size()), kColourRows);
    EXPECT_EQ(inflate(kAlphaPlane.data(), kAlphaPlane.size(), kAlphaRows.size()), kAlphaRows);
}

struct NumberingCase {
    std::string name;
    bool alpha;
    std::vector<std::string> starts;  // how each object's body begins, object 1 first
    // The exact body of object 2.
    std::string tree;
    // The trailer's /Size: the number of objects plus the free entry.
    std::string size;
};

class ObjectNumbering : public testing::TestWithParam<NumberingCase> {};

// An opaque image gives 8 objects: catalog, tree, font, image 4, content 5, page 6, notes content
// 7 and notes page 8. A transparent one adds mask 4, moving the picture to 5 and everything after
// it up by one.
TEST_P(ObjectNumbering, OnePageOneImage) {
    LayoutDocument document;
    document.images = {GetParam().alpha ? transparent_image() : opaque_image()};
    document.pages.push_back(page({item(layout::Picture{0}, 10, 10, 50, 50)}, 200, 100));
    const std::vector<std::uint8_t> bytes = write_layout_pdf(document);
    ReadPdf pdf;
    ASSERT_TRUE(read_pdf(as_text(bytes), pdf));
    ASSERT_EQ(pdf.bodies.size(), GetParam().starts.size());
    for (std::size_t i = 0; i < pdf.bodies.size(); ++i) {
        EXPECT_TRUE(pdf.bodies[i].starts_with(GetParam().starts[i])) << "object " << i + 1 << ": " << pdf.bodies[i];
    }
    // The page tree must list the document page first and the notes page last.
    EXPECT_EQ(pdf.bodies[1], GetParam().tree);
    EXPECT_TRUE(pdf.trailer.starts_with("trailer\n<< /Size " + GetParam().size + " /Root 1 0 R >>\nstartxref\n"));
    expect_readers_accept(bytes, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ObjectNumbering,
    testing::Values(
        NumberingCase{"Opaque",
                      false,
                      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages ", "<< /Type /Font /Subtype /Type1",
                       "<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB "
                       "/BitsPerComponent 8 /Filter /FlateDecode /DecodeParms << /Predictor 15 /Colors 3 "
                       "/BitsPerComponent 8 /Columns 2 >> /Length 18 >>\nstream\n",
                       "<< /Length ",
                       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200.00 100.00] /Resources << /Font << /F1 3 0 R "
                       ">> /XObject << /Im0 4 0 R >> >> /Contents 5 0 R >>",
                       "<< /Length ",
                       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612.00 792.00] /Resources << /Font << /F1 3 0 R "
                       ">> >> /Contents 7 0 R >>"},
                      "<< /Type /Pages /Kids [6 0 R 8 0 R] /Count 2 >>",
                      "9"},
        NumberingCase{"SoftMaskFirst",
                      true,
                      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages ", "<< /Type /Font /Subtype /Type1",
                       "<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray "
                       "/BitsPerComponent 8 /Filter /FlateDecode /DecodeParms << /Predictor 15 /Colors 1 "
                       "/BitsPerComponent 8 /Columns 2 >> /Length 14 >>\nstream\n",
                       "<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB "
                       "/BitsPerComponent 8 /Filter /FlateDecode /DecodeParms << /Predictor 15 /Colors 3 "
                       "/BitsPerComponent 8 /Columns 2 >> /SMask 4 0 R /Length 19 >>\nstream\n",
                       "<< /Length ",
                       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200.00 100.00] /Resources << /Font << /F1 3 0 R "
                       ">> /XObject << /Im0 5 0 R >> >> /Contents 6 0 R >>",
                       "<< /Length ",
                       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612.00 792.00] /Resources << /Font << /F1 3 0 R "
                       ">> >> /Contents 8 0 R >>"},
                      "<< /Type /Pages /Kids [7 0 R 9 0 R] /Count 2 >>",
                      "10"}),
    [](const testing::TestParamInfo<NumberingCase>& info) { return info.param.name; });

// Two images and no pages give 8 objects. Bodies 3, 4 and 5 are the opaque image, the mask and the
// transparent picture's colour plane, each holding the handed-over bytes unchanged, with a
// matching /Length.
TEST(LayoutPdf, ImageDataGoesIntoTheFileAsHandedOver) {
    LayoutDocument document;
    document.images = {opaque_image(), transparent_image()};
    ReadPdf pdf;
    ASSERT_TRUE(read_pdf(as_text(write_layout_pdf(document)), pdf));
    ASSERT_EQ(pdf.bodies.size(), 8u);
    EXPECT_EQ(stream_data(pdf.bodies[3]), std::string(kOpaqueIdat.begin(), kOpaqueIdat.end()));
    EXPECT_EQ(stream_data(pdf.bodies[4]), std::string(kAlphaPlane.begin(), kAlphaPlane.end()));
    EXPECT_EQ(stream_data(pdf.bodies[5]), std::string(kColourPlane.begin(), kColourPlane.end()));
}

// With no pages, the file holds only the catalog, the tree, the font and the notes page with its
// content; the stream must equal notes_content byte for byte.
TEST(LayoutPdf, DocumentWithoutPagesIsTheNotesPageAlone) {
    LayoutDocument document;
    document.title = "Microsoft Publisher 2000";
    const std::vector<std::uint8_t> bytes = write_layout_pdf(document);
    ReadPdf pdf;
    ASSERT_TRUE(read_pdf(as_text(bytes), pdf));
    ASSERT_EQ(pdf.bodies.size(), 5u);
    EXPECT_EQ(pdf.bodies[0], "<< /Type /Catalog /Pages 2 0 R >>");
    EXPECT_EQ(pdf.bodies[1], "<< /Type /Pages /Kids [5 0 R] /Count 1 >>");
    EXPECT_EQ(pdf.bodies[2], "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    EXPECT_EQ(stream_data(pdf.bodies[3]), notes_content(document));
    EXPECT_EQ(pdf.bodies[4], "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612.00 792.00] /Resources << /Font << "
                             "/F1 3 0 R >> >> /Contents 4 0 R >>");
    EXPECT_TRUE(pdf.trailer.starts_with("trailer\n<< /Size 6 /Root 1 0 R >>"));
    expect_readers_accept(bytes, 1);
}

TEST(LayoutPdf, EveryDocumentPageListsEveryImageAndTheNotesPageNone) {
    LayoutDocument document;
    document.images = {opaque_image(), transparent_image(), opaque_image()};
    document.pages = {page({item(layout::Picture{2}, 0, 0, 10, 10)}, 100, 100),
                      page({item(layout::TableRegion{}, 0, 0, 10, 10)}, 100, 100)};
    ReadPdf pdf;
    ASSERT_TRUE(read_pdf(as_text(write_layout_pdf(document)), pdf));
    // 1, 2, 3 font, 4 image, 5 mask, 6 image, 7 image, 8-9 page, 10-11 page, 12-13 notes.
    ASSERT_EQ(pdf.bodies.size(), 13u);
    // Page objects 9 and 11 sit at indices 8 and 10. Both list all three images, although the
    // first draws only image 2 and the second draws none.
    for (std::size_t page_object : {9, 11}) {
        EXPECT_NE(pdf.bodies[page_object - 1].find("/XObject << /Im0 4 0 R /Im1 6 0 R /Im2 7 0 R >>"),
                  std::string::npos);
    }
    EXPECT_EQ(pdf.bodies[12].find("/XObject"), std::string::npos);
    EXPECT_EQ(pdf.bodies[1], "<< /Type /Pages /Kids [9 0 R 11 0 R 13 0 R] /Count 3 >>");
}

TEST(LayoutPdf, HeaderIsFifteenBytesAndObjectOneFollowsIt) {
    ReadPdf pdf;
    ASSERT_TRUE(read_pdf(as_text(write_layout_pdf(small_document())), pdf));
    // 9 bytes of version line, then "%", four bytes above 127 and a newline: 15 bytes in all.
    EXPECT_EQ(pdf.header, std::string("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n"));
    EXPECT_EQ(pdf.offsets.front(), 15u);
}

// PDF 1.5 is the first to allow 16 bits per component; nothing else in the file moves.
TEST(LayoutPdf, SixteenBitImageRaisesTheVersionOnly) {
    LayoutDocument document;
    document.pages.push_back(page({item(layout::Picture{0}, 10, 10, 50, 50)}, 200, 100));
    PdfImage grey16;
    // A filter byte of 0 followed by one 16-bit grey sample.
    const std::vector<std::uint8_t> row = {0, 0x80, 0x00};  // one pixel, filter 0
    std::vector<std::uint8_t> compressed(64);
    uLongf length = compressed.size();
    ASSERT_EQ(compress(compressed.data(), &length, row.data(), row.size()), Z_OK);
    compressed.resize(length);
    grey16.data = ImageBytes::owned(compressed);
    grey16.width = 1;
    grey16.height = 1;
    grey16.grey = true;
    grey16.filter = PdfImageFilter::FlatePng;
    grey16.bits = 16;
    document.images = {grey16};
    const std::string sixteen = as_text(write_layout_pdf(document));
    document.images[0].bits = 8;
    const std::string eight = as_text(write_layout_pdf(document));

    EXPECT_TRUE(sixteen.starts_with("%PDF-1.5\n%\xE2\xE3\xCF\xD3\n"));
    EXPECT_TRUE(eight.starts_with("%PDF-1.4\n"));
    ReadPdf a;
    ReadPdf b;
    ASSERT_TRUE(read_pdf(sixteen, a));
    ASSERT_TRUE(read_pdf(eight, b));
    ASSERT_EQ(a.offsets.size(), b.offsets.size());
    // Only the first four offsets can match: object 4 prints "16" where the 8-bit file prints "8",
    // so every later object moves by one byte.
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(a.offsets[i], b.offsets[i]) << "object " << i + 1;
    EXPECT_NE(a.bodies[3].find("/BitsPerComponent 16 /Filter /FlateDecode /DecodeParms << /Predictor 15 /Colors 1 "
                               "/BitsPerComponent 16 /Columns 1 >>"),
              std::string::npos);
    // Back to 16 bits for the external check of the 1.5 file.
    document.images[0].bits = 16;
    expect_readers_accept(write_layout_pdf(document), 2);
}

struct RealCase {
    double value;
    std::string text;
};

TEST(LayoutPdf, CoordinatesHaveExactlyTwoDecimals) {
    const std::vector<RealCase> cases = {
        {612, "612.00"},           {54.5, "54.50"},  {0, "0.00"},         {-3.25, "-3.25"},
        {0.1 + 0.2, "0.30"},       {1e7, "10000000.00"}, {2.675, "2.67"},  // 2.675 is held as 2.67499...
        {841.89, "841.89"},        {-0.004, "-0.00"},
        {std::numeric_limits<double>::quiet_NaN(), "0.00"},
        {std::numeric_limits<double>::infinity(), "0.00"},
    };
    for (const RealCase& c : cases) {
        std::string out;
        append_pdf_real(out, c.value);
        EXPECT_EQ(out, c.text) << c.value;
    }
    std::string big;
    // 1e300 prints as 301 digits plus ".00", with no exponent.
    append_pdf_real(big, 1e300);
    EXPECT_EQ(big.size(), 304u);
    EXPECT_TRUE(big.ends_with(".00"));
    std::string integers;
    append_pdf_integer(integers, 0);
    integers.push_back(' ');
    // The largest 64-bit value has 20 digits, the width that kObjectFrame allows for object
    // numbers.
    append_pdf_integer(integers, std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(integers, "0 18446744073709551615");
}

TEST(LayoutPdf, ImageFilterEntries) {
    EXPECT_EQ(pdf_image_filter(PdfImageFilter::Dct, 3, 8, 640), "/Filter /DCTDecode");
    EXPECT_EQ(pdf_image_filter(PdfImageFilter::Flate, 1, 8, 640), "/Filter /FlateDecode");
    // Columns is printed as given, even above the signed 32-bit range.
    EXPECT_EQ(pdf_image_filter(PdfImageFilter::FlatePng, 3, 16, 4000000000u),
              "/Filter /FlateDecode /DecodeParms << /Predictor 15 /Colors 3 /BitsPerComponent 16 /Columns "
              "4000000000 >>");
}

TEST(LayoutPdf, PageObject) {
    const std::vector<std::uint64_t> images = {4, 6};
    // Sizes keep two decimals, and the images are named /Im0 and /Im1 in list order.
    EXPECT_EQ(build_page_object(page({}, 595.28, 841.89), 7, images),
              "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595.28 841.89] /Resources << /Font << /F1 3 0 R >> "
              "/XObject << /Im0 4 0 R /Im1 6 0 R >> >> /Contents 7 0 R >>");
    EXPECT_EQ(build_page_object(page({}, 612, 792), 12, {}),
              "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612.00 792.00] /Resources << /Font << /F1 3 0 R >> >> "
              "/Contents 12 0 R >>");
}

// 65,536 tall frames that all show one 100,000-character story would ask for gigabytes of text. The document's
// text budget holds the file to tens of megabytes: the first frames are filled, the rest are outlined and say why
// they are empty.
TEST(LayoutPdf, HostileTextStaysWithinTheBudget) {
    std::string story;
    while (story.size() < 100000) story += "lorem ipsum dolor sit amet ";
    const layout::TextFrame shared = text_frame({story});
    constexpr std::size_t kPages = 16;
    constexpr std::size_t kFramesPerPage = 4096;
    LayoutDocument document;
    for (std::size_t p = 0; p < kPages; ++p) {
        // 16 pages of 4096 frames give 65,536 frames, each 100,000 points tall, so any one of them
        // could show the whole story.
        std::vector<LayoutItem> items(kFramesPerPage, item(shared, 10, 10, 500, 100000));
        document.pages.push_back(page(std::move(items), 520, 100020));
    }
    const std::vector<std::uint8_t> bytes = write_layout_pdf(document);
    const std::string pdf = as_text(bytes);
    // The limit allows 32 MiB beyond the budget for the outlines, captions and object frames of
    // every frame.
    EXPECT_LT(bytes.size(), kTextBudgetBytes + 32 * 1024 * 1024) << "the text budget was not kept";

    // The first frame refused once the budget runs out.
    const std::size_t caption = pdf.find("Tm (text frame - not drawn: this PDF's limit for text was reached");
    ASSERT_NE(caption, std::string::npos);
    // Some frame before the first caption must still carry text.
    EXPECT_NE(pdf.rfind("Tm (lorem ipsum dolor sit amet", caption), std::string::npos) << "the first frames are filled";
    // No frame after the first caption may carry text, since spend takes nothing once it has
    // failed.
    EXPECT_EQ(pdf.find("Tm (lorem", caption), std::string::npos) << "nothing is filled once the budget is spent";
    // Rendering 65,536 frames of text would take minutes; qpdf still reads every object and stream.
    if (pdf_check::tools_missing().empty()) {
        const ScratchFolder folder;
        const std::filesystem::path file = folder.write("hostile.pdf", bytes);
        EXPECT_EQ(pdf_check::qpdf_problems(file), "");
        const auto boxes = pdf_check::page_boxes(file);
        ASSERT_TRUE(boxes) << boxes.error();
        // One box for each document page plus one for the notes page.
        EXPECT_EQ(boxes->size(), kPages + 1);
    }
}

}  // namespace
}  // namespace tw
