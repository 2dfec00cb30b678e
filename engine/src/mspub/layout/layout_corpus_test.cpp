// The layout trailer reader against real Publisher files of the supported versions: Contents marked 0x2C, or
// marked 0x22 with a Quill text store beside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "cfb/cfb.h"
#include "mspub/layout/layout.h"
#include "testsupport/corpus/corpus.h"

namespace tw {
namespace {

namespace fs = std::filesystem;

const fs::path kCorpus = TW_CORPUS_DIR;
constexpr double kEmuPerMm = 36'000.0;

// Reads the whole file as bytes; a file that cannot be opened yields an empty vector.
std::vector<std::uint8_t> read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct CorpusFile {
    fs::path path;
    std::vector<std::uint8_t> contents;
    bool is_2002_or_later = false;
};

// Keeps only files that open as a compound file and whose Contents stream carries the expected
// first, second and fourth bytes. A third byte of 0x2C marks 2002 or later; 0x22 is kept only
// beside a Quill/QuillSub/CONTENTS stream and is then treated as 2000. Anything else is skipped
// without a message.
std::vector<CorpusFile> files_in_range() {
    std::vector<CorpusFile> files;
    for (const fs::path& path : testsupport::corpus_pub_files(kCorpus)) {
        const std::vector<std::uint8_t> bytes = read_file(path);
        const auto container = open_cfb(bytes);
        if (!container) continue;
        auto contents = read_cfb_stream(*container, {"Contents"});
        // The size check comes first so that indexing bytes 0 to 3 never reads past a short
        // stream.
        if (!contents || contents->size() < 4 || (*contents)[0] != 0xE8 || (*contents)[1] != 0xAC ||
            (*contents)[3] != 0) {
            continue;
        }
        const std::uint8_t marker = (*contents)[2];
        const bool has_quill = read_cfb_stream(*container, {"Quill", "QuillSub", "CONTENTS"}).has_value();
        if (marker == 0x2C || (marker == 0x22 && has_quill)) {
            files.push_back({path, std::move(*contents), marker == 0x2C});
        }
    }
    return files;
}

// Formats an EMU length as millimetres with trailing zeros trimmed: 7,560,000 EMU is 210.0,
// to_string gives "210.000000", trimming the zeros leaves "210." and dropping the point gives
// "210".
std::string mm(std::optional<std::uint32_t> emu) {
    if (!emu) return "unknown";
    std::string text = std::to_string(*emu / kEmuPerMm);
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
    return text;
}

// Every file in range gets a row (printed for the record); the 2002-2019 files must read as real documents do:
// a located trailer with at least one ordinary page, a named master page, a page size between A6 and A0,
// one frame per item that is not a grouped-shape holder, and no warnings at all.
TEST(LayoutCorpus, PageSizeAndPageStructuresArePlausible) {
    if (!fs::is_directory(kCorpus)) GTEST_SKIP() << "corpus not present";
    const std::vector<CorpusFile> files = files_in_range();
    // Fewer than 40 files would make the checks below say little about the formats.
    ASSERT_GE(files.size(), 40u);
    std::uint64_t later_files = 0;
    for (const CorpusFile& file : files) {
        ParsedPublication publication;
        std::vector<std::string> warnings;
        parse_layout_trailer(publication, Bytes(file.contents), file.is_2002_or_later, warnings);
        const std::string name = fs::relative(file.path, kCorpus).string();
        SCOPED_TRACE(name);

        std::uint64_t masters = 0;
        std::uint64_t named_masters = 0;
        std::uint64_t ids = 0;
        for (const PageStructure& page : publication.page_structures) {
            masters += page.is_master ? 1 : 0;
            named_masters += page.is_master && page.name ? 1 : 0;
            ids += page.shape_ids.size();
        }
        std::uint64_t with_rect = 0;
        for (const PlacedFrame& frame : publication.frames) with_rect += frame.rect ? 1 : 0;
        // One table row per file: name, version range, page references with the masters among
        // them, page size in millimetres, shape items / tables / group holders, frames with how
        // many have a rectangle, total shape ids and the warning count.
        std::cout << "| " << name << " | " << (file.is_2002_or_later ? "2002-2019" : "2000") << " | "
                  << publication.page_chunk_count.value_or(0) << " (" << masters << " master) | "
                  << mm(publication.page_width_emu) << " x " << mm(publication.page_height_emu) << " | "
                  << publication.shape_item_count << " / " << publication.table_count << " / "
                  << publication.group_holder_count << " | " << publication.frames.size() << " (" << with_rect
                  << " with rect) | " << ids << " | " << warnings.size() << " |\n";

        // Holds for every file, 2000 included: one structure per page reference, with an absent
        // count read as zero.
        EXPECT_EQ(publication.page_structures.size(), publication.page_chunk_count.value_or(0));
        EXPECT_LE(ids, kMaxShapeIdsKept);
        // The checks below apply only to 2002-2019 files.
        if (!file.is_2002_or_later) continue;
        ++later_files;
        EXPECT_TRUE(warnings.empty());
        ASSERT_TRUE(publication.page_chunk_count);
        // At least one page is not a master.
        EXPECT_GT(*publication.page_chunk_count, masters);
        // Fuzzer-made files are exempt from having exactly one named master.
        if (name.find("clusterfuzz") == std::string::npos) {
            EXPECT_EQ(named_masters, 1u);
        }
        ASSERT_TRUE(publication.page_width_emu && publication.page_height_emu);
        for (const std::uint32_t side : {*publication.page_width_emu, *publication.page_height_emu}) {
            // 105 mm is the short side of A6 and 1189 mm the long side of A0; both sides must lie
            // between them.
            EXPECT_GE(side / kEmuPerMm, 105.0);
            EXPECT_LE(side / kEmuPerMm, 1189.0);
        }
        // Every shape item except a group holder yields exactly one frame.
        EXPECT_EQ(publication.frames.size(), publication.shape_item_count - publication.group_holder_count);
        // Each frame without a rectangle must be counted as unpositioned.
        EXPECT_EQ(publication.unpositioned_shape_count, publication.frames.size() - with_rect);
    }
    EXPECT_GE(later_files, 30u);
}

}  // namespace
}  // namespace tw
