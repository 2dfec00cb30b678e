// The reader against real Publisher files. The expected stream sizes were taken once with an independent
// reader (testdata/make_stream_sizes.py, python3-olefile) and kept in testdata/corpus_stream_sizes.tsv.
#include "cfb/cfb.h"
#include "testsupport/corpus/corpus.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace tw {
namespace {

namespace fs = std::filesystem;

const fs::path kCorpus = TW_CORPUS_DIR;

std::vector<std::uint8_t> read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool has_signature(const std::vector<std::uint8_t>& bytes) {
    static constexpr std::uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    return bytes.size() >= 8 && std::equal(std::begin(kSignature), std::end(kSignature), bytes.begin());
}

std::vector<fs::path> corpus_files() { return testsupport::corpus_pub_files(kCorpus); }

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, separator);) parts.push_back(part);
    return parts;
}

TEST(CfbCorpus, EveryCompoundFileOpens) {
    if (!fs::is_directory(kCorpus)) GTEST_SKIP() << "corpus not present";
    std::size_t compound = 0;
    for (const fs::path& path : corpus_files()) {
        const auto bytes = read_file(path);
        const auto opened = open_cfb(bytes);
        if (!has_signature(bytes)) {
            ASSERT_FALSE(opened.has_value()) << path;
            EXPECT_EQ(opened.error(), "missing OLE2/CFB signature") << path;
            continue;
        }
        ++compound;
        EXPECT_TRUE(opened.has_value()) << path << ": " << (opened ? "" : opened.error());
    }
    EXPECT_GT(compound, 0u);
}

TEST(CfbCorpus, StreamSizesAgreeWithAnIndependentReader) {
    if (!fs::is_directory(kCorpus)) GTEST_SKIP() << "corpus not present";
    std::ifstream table(fs::path(TW_TEST_DATA_DIR) / "corpus_stream_sizes.tsv");
    ASSERT_TRUE(table.good());
    std::size_t rows = 0, delay_streams_with_nul = 0;
    std::string current_file;
    std::vector<std::uint8_t> bytes;
    std::optional<CfbContainer> container;
    for (std::string line; std::getline(table, line);) {
        if (line.empty() || line[0] == '#') continue;
        const auto fields = split(line, '\t');
        ASSERT_EQ(fields.size(), 3u) << line;
        if (fields[0] != current_file) {
            current_file = fields[0];
            container.reset();
            bytes = read_file(kCorpus / current_file);
            auto opened = open_cfb(bytes);
            ASSERT_TRUE(opened.has_value()) << current_file << ": " << opened.error();
            container = std::move(*opened);
        }
        const std::vector<std::string> path = split(fields[1], '/');
        const auto stream = read_cfb_stream(*container, path);
        if (fields[2] == "absent") {
            EXPECT_FALSE(stream.has_value()) << line;
        } else {
            ASSERT_TRUE(stream.has_value()) << line;
            EXPECT_EQ(std::to_string(stream->size()), fields[2]) << line;
        }
        if (fields[1] == "Escher/EscherDelayStm") {
            for (const CfbDirEntry& e : container->entries) {
                if (e.name == std::string_view("EscherDelayStm\0", 15)) ++delay_streams_with_nul;
            }
        }
        ++rows;
    }
    EXPECT_GT(rows, 0u);
    // Files written by Publisher 2002 to 2010 that store the picture stream's name with a trailing NUL; each
    // must still be found above.
    EXPECT_EQ(delay_streams_with_nul, 6u);
}

// A fuzzer-found file with a cut end and a corrupt directory: a result or an error, nothing worse.
// (Its Contents, Escher and Quill sizes are also in the table above, where they agree with the other reader.)
TEST(CfbCorpus, DamagedFileGivesAResultOrAnError) {
    const fs::path path = kCorpus / "poi" / "clusterfuzz-testcase-minimized-POIHPBFFuzzer-4701121678278656.pub";
    if (!fs::exists(path)) GTEST_SKIP() << "corpus not present";
    const auto bytes = read_file(path);
    const auto opened = open_cfb(bytes);
    if (!opened) {
        EXPECT_FALSE(opened.error().empty());
        return;
    }
    for (const auto& stream_path : {std::vector<std::string>{"Contents"},
                                    std::vector<std::string>{"Quill", "QuillSub", "CONTENTS"},
                                    std::vector<std::string>{"Escher", "EscherStm"},
                                    std::vector<std::string>{"Escher", "EscherDelayStm"}}) {
        // Present or absent are both fine; a read bounded by its chain is what matters.
        const auto stream = read_cfb_stream(*opened, stream_path);
        if (stream) {
            EXPECT_LE(stream->size(), (opened->fat.size() + 1) * opened->sector_size);
        }
    }
}

}  // namespace
}  // namespace tw
