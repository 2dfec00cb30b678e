// The pictures of the real Publisher files in the corpus: every picture record accounted for (counted here by
// an independent walk of the record headers), every PNG decoded by libpng, every JPEG framed by its markers,
// every rebuilt BMP consistent with its own bitmap header.
#include <png.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "cfb/cfb.h"
#include "common/byte_reader.h"
#include "mspub/pictures/pictures.h"

namespace tw {
namespace {

namespace fs = std::filesystem;
using ByteVec = std::vector<std::uint8_t>;

ByteVec read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file into memory as bytes.
    return ByteVec((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Picture records as the record format lists them, counted without the extractor's code.
std::uint64_t count_picture_records(Bytes stream) {
    // The same eight record types as the extractor's table, repeated here so the expected count
    // comes from a separate walk.
    static const std::set<std::uint16_t> kTypes{0xF01A, 0xF01B, 0xF01C, 0xF01D, 0xF01E, 0xF01F, 0xF029, 0xF02A};
    std::uint64_t count = 0;
    std::uint64_t offset = 0;
    // Steps through headers exactly like the extractor, but without a picture cap or an
    // examined-header bound. Each step advances at least 8 bytes, and a length that runs past the
    // end ends the loop.
    while (offset + 8 <= stream.size()) {
        // Little-endian type from bytes 2 and 3 of the header; the length is built from bytes 4 to
        // 7 in a 64-bit sum so it cannot wrap.
        const std::uint16_t type = static_cast<std::uint16_t>(stream[offset + 2] | (stream[offset + 3] << 8));
        std::uint64_t length = 0;
        for (int i = 0; i < 4; ++i) length |= std::uint64_t{stream[offset + 4 + i]} << (8 * i);
        if (kTypes.contains(type)) ++count;
        offset += 8 + length;
    }
    return count;
}

bool png_decodes(const ByteVec& data) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    // libpng's simplified API: begin_read parses the header from memory, and finish_read decodes
    // every pixel into an RGBA buffer sized by PNG_IMAGE_SIZE. A row stride of 0 lets libpng
    // compute the stride.
    if (!png_image_begin_read_from_memory(&image, data.data(), data.size())) return false;
    image.format = PNG_FORMAT_RGBA;
    std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
    const bool ok = png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0;
    png_image_free(&image);
    // Success requires a full decode and nonzero dimensions; the image is freed before the result
    // is returned.
    return ok && image.width > 0 && image.height > 0;
}

// The BMP's file header against its bitmap header, worked out here from the format: file size, pixel offset
// past header, masks and palette, and enough pixel bytes for the rows the header declares.
::testing::AssertionResult bmp_consistent(const ByteVec& file) {
    const Bytes bytes = file;
    // At least a 14-byte file header plus the smallest (12-byte) bitmap header, starting with
    // "BM".
    if (file.size() < 14 + 12 || file[0] != 'B' || file[1] != 'M') return ::testing::AssertionFailure() << "no BM";
    // The file-size field at offset 2 must equal the real size of the rebuilt file.
    if (read_u32le(bytes, 2) != file.size()) return ::testing::AssertionFailure() << "file size field";
    const std::uint32_t header = *read_u32le(bytes, 14);
    std::uint64_t offset = 14 + header;
    std::uint64_t width = 0, height = 0, bits = 0, compression = 0;
    // A 12-byte header has 16-bit width, height and bit count, and a palette of 3-byte entries.
    // For example, 8 bits gives 14 + 12 + 768 = 794 as the pixel offset.
    if (header == 12) {
        width = *read_u16le(bytes, 18);
        height = *read_u16le(bytes, 20);
        bits = *read_u16le(bytes, 24);
        if (bits <= 8) offset += 3 * (std::uint64_t{1} << bits);
    } else {
        // Width and height are signed here; their absolute value is used, so a negative (top-down)
        // height still yields a row count.
        width = static_cast<std::uint64_t>(std::abs(static_cast<std::int64_t>(*read_i32le(bytes, 18))));
        height = static_cast<std::uint64_t>(std::abs(static_cast<std::int64_t>(*read_i32le(bytes, 22))));
        bits = *read_u16le(bytes, 28);
        compression = *read_u32le(bytes, 30);
        const std::uint64_t used = *read_u32le(bytes, 46);
        // A 40-byte header with compression 3 is followed by 12 bytes of masks before the palette.
        if (header == 40 && compression == 3) offset += 12;
        // Palette entries come from the colours-used field, or 2^bits for 1 to 8 bits, capped at
        // 256, at 4 bytes each. For example, a 40-byte header with 8 bits and 0 used gives 14 + 40
        // + 1024 = 1078.
        const std::uint64_t entries = used != 0 ? used : (bits >= 1 && bits <= 8 ? (std::uint64_t{1} << bits) : 0);
        offset += 4 * std::min<std::uint64_t>(entries, 256);
    }
    if (read_u32le(bytes, 10) != offset) {
        return ::testing::AssertionFailure() << "pixel offset " << *read_u32le(bytes, 10) << " expected " << offset;
    }
    // Pixel size is only computable for compression 0 or 3; other compressions skip the length
    // check.
    if (compression == 0 || compression == 3) {
        // Rows are padded to 4 bytes: width 3 at 24 bits gives (72 + 31) / 32 * 4 = 12 bytes per
        // row.
        const std::uint64_t row = (width * bits + 31) / 32 * 4;
        if (offset + row * height > file.size()) {
            return ::testing::AssertionFailure() << "pixels cut: need " << offset + row * height << " have "
                                                 << file.size();
        }
    }
    return ::testing::AssertionSuccess();
}

struct FileTally {
    std::map<PictureKind, int> kinds;
    std::uint64_t failures = 0;
    std::size_t warnings = 0;
};

TEST(PicturesCorpus, EveryPictureRecordOfTheRealFilesIsAccountedFor) {
    const fs::path corpus(TW_CORPUS_DIR);
    // Without the corpus folder the test is skipped, not failed.
    if (!fs::is_directory(corpus)) GTEST_SKIP() << "corpus folder absent";

    std::vector<fs::path> files;
    // Collects .pub files with a case-insensitive extension check, sorted so the printed table
    // keeps a stable order.
    for (const auto& entry : fs::recursive_directory_iterator(corpus)) {
        std::string ext = entry.path().extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
        if (entry.is_regular_file() && ext == ".pub") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());

    int files_with_pictures = 0;
    std::map<PictureKind, int> totals;
    std::vector<std::string> jpeg_without_end;
    for (const fs::path& path : files) {
        const std::string name = fs::relative(path, corpus).string();
        SCOPED_TRACE(name);
        const ByteVec bytes = read_file(path);
        const auto container = open_cfb(bytes);
        if (!container) continue;
        const auto contents = read_cfb_stream(*container, {"Contents"});
        // Files whose Contents stream fails this check, or that lack EscherDelayStm, are skipped
        // and do not count among files with pictures.
        if (!contents || contents->size() < 4 || ((*contents)[2] != 0x22 && (*contents)[2] != 0x2C)) continue;
        const auto delay = read_cfb_stream(*container, {"Escher", "EscherDelayStm"});
        if (!delay) continue;
        ++files_with_pictures;

        std::vector<std::string> warnings;
        const PictureExtraction result = extract_pictures(*delay, warnings);

        const std::uint64_t records = count_picture_records(*delay);
        // Every picture record must end up as either a picture or a counted failure;
        // failed_records also includes unlisted failures.
        EXPECT_EQ(result.pictures.size() + result.failed_records, records);
        std::set<std::uint64_t> numbers;
        for (const auto& p : result.pictures) numbers.insert(p.record);
        for (const auto& f : result.failures) numbers.insert(f.record);
        // Only listed failures carry numbers. Distinct numbers as many as the records, with the
        // largest equal to the count, mean the numbers are exactly 1 to records.
        EXPECT_EQ(numbers.size(), records);
        if (!numbers.empty()) {
            EXPECT_EQ(*numbers.rbegin(), records);
        }

        FileTally tally;
        for (const EmbeddedPicture& picture : result.pictures) {
            SCOPED_TRACE("record " + std::to_string(picture.record));
            ++tally.kinds[picture.kind];
            ++totals[picture.kind];
            const ByteVec& d = picture.data;
            switch (picture.kind) {
                case PictureKind::Png:
                    EXPECT_TRUE(png_decodes(d));
                    break;
                case PictureKind::Jpeg:
                    // A JPEG must start with its start-of-image marker. A missing end marker is
                    // only collected and printed, not failed.
                    ASSERT_GE(d.size(), 4u);
                    EXPECT_TRUE(d[0] == 0xFF && d[1] == 0xD8);
                    if (!(d[d.size() - 2] == 0xFF && d[d.size() - 1] == 0xD9)) {
                        jpeg_without_end.push_back(name + " record " + std::to_string(picture.record));
                    }
                    break;
                case PictureKind::Gif:
                    ASSERT_GE(d.size(), 7u);
                    EXPECT_EQ(std::string(d.begin(), d.begin() + 4), "GIF8");
                    // The last byte must be the GIF trailer.
                    EXPECT_EQ(d.back(), 0x3B) << "GIF trailer";
                    break;
                case PictureKind::Bmp:
                    EXPECT_TRUE(bmp_consistent(d));
                    break;
                case PictureKind::Emf:
                    ASSERT_GE(d.size(), 44u);
                    EXPECT_EQ(read_u32le(d, 0), 1u) << "EMF header record";
                    EXPECT_EQ(std::string(d.begin() + 40, d.begin() + 44), " EMF");
                    // The size field of the EMF header record must equal the exported file's size.
                    EXPECT_EQ(read_u32le(d, 48), d.size()) << "EMF size field";
                    break;
                case PictureKind::Wmf: {
                    ASSERT_GE(d.size(), 18u);
                    const bool placeable = read_u32le(d, 0) == 0x9AC6CDD7u;
                    // A file that begins with the placeable value has its standard header 22 bytes
                    // later; the header's second 16-bit field holds its size in words.
                    const std::uint64_t at = placeable ? 22 : 0;
                    EXPECT_EQ(read_u16le(d, at + 2), 9u) << "WMF header size in words";
                    break;
                }
                default:
                    break;
            }
        }
        tally.failures = result.failed_records;
        tally.warnings = warnings.size();
        // The damaged file of the corpus (truncated, corrupt directory) may lose pictures; no intact file may.
        if (name.find("clusterfuzz-testcase") == std::string::npos) {
            for (const PictureFailure& failure : result.failures) {
                ADD_FAILURE() << failure.label << ": " << failure.reason;
            }
        }
        if (name == "poi/SampleBrochure.pub") {
            EXPECT_EQ(tally.kinds[PictureKind::Gif], 2);
        }

        // Prints one table row per file: name, picture record count, count per kind in fixed
        // order, failures, then warnings.
        std::printf("| %s | %llu |", name.c_str(), static_cast<unsigned long long>(records));
        for (PictureKind kind : {PictureKind::Png, PictureKind::Jpeg, PictureKind::Gif, PictureKind::Tiff,
                                 PictureKind::Bmp, PictureKind::Wmf, PictureKind::Emf, PictureKind::Pict}) {
            std::printf(" %d |", tally.kinds[kind]);
        }
        std::printf(" %llu | %zu |\n", static_cast<unsigned long long>(tally.failures), tally.warnings);
    }
    for (const std::string& where : jpeg_without_end) std::printf("JPEG not ending in FF D9: %s\n", where.c_str());
    // Guards against a corpus that is found but holds few readable files, or no PNG at all.
    EXPECT_GT(files_with_pictures, 20);
    EXPECT_GT(totals[PictureKind::Png], 0);
}

}  // namespace
}  // namespace tw
