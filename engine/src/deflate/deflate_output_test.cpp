// The encoder's exact output, pinned. testdata/zlib_compress_digests.tsv holds the SHA-256 of zlib_compress's
// output for a wide set of deterministic inputs and for the real Publisher files of the corpus; any change to the
// bits the encoder writes, however valid the new stream, shows up here. A speed change must leave it untouched.
//
// A row missing from the table fails with the line to add, so a new case is recorded by running the test once.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "deflate/deflate.h"
#include "deflate/sample_data.h"
#include "sha256/sha256.h"

namespace tw {
namespace {

namespace fs = std::filesystem;
namespace samples = deflate_samples;
using Buffer = std::vector<std::uint8_t>;

struct Pinned {
    std::uint64_t input_bytes = 0;
    std::uint64_t output_bytes = 0;
    std::string sha256;
};

// name -> row; lines are "name<TAB>input bytes<TAB>output bytes<TAB>sha256", '#' starts a comment line.
const std::map<std::string, Pinned>& pinned_table() {
    static const std::map<std::string, Pinned> table = [] {
        std::map<std::string, Pinned> rows;
        std::ifstream in(fs::path(TW_TEST_DATA_DIR) / "zlib_compress_digests.tsv");
        for (std::string line; std::getline(in, line);) {
            if (line.empty() || line[0] == '#') {
                continue;
            }
            std::istringstream fields(line);
            std::string name;
            Pinned row;
            if (std::getline(fields, name, '\t') && fields >> row.input_bytes >> row.output_bytes >> row.sha256) {
                rows.emplace(name, row);
            }
        }
        return rows;
    }();
    return table;
}

std::string table_line(const std::string& name, std::uint64_t input_bytes, const Buffer& output,
                       const std::string& digest) {
    return name + "\t" + std::to_string(input_bytes) + "\t" + std::to_string(output.size()) + "\t" + digest;
}

// Compares one output with its pinned row.
void expect_pinned(const std::string& name, std::uint64_t input_bytes, const Buffer& output,
                   const std::string& digest) {
    const auto& table = pinned_table();
    const auto row = table.find(name);
    ASSERT_NE(row, table.end()) << "no pinned row; record it as:\n" << table_line(name, input_bytes, output, digest);
    EXPECT_EQ(row->second.input_bytes, input_bytes) << name << ": the input itself changed";
    EXPECT_EQ(row->second.output_bytes, output.size()) << name;
    EXPECT_EQ(row->second.sha256, digest) << name << " now gives\n" << table_line(name, input_bytes, output, digest);
}

void expect_pinned(const std::string& name, const Buffer& input) {
    const Buffer output = zlib_compress(input);
    expect_pinned(name, input.size(), output, sha256_hex(output));
}

Buffer text(std::string_view s) { return Buffer(s.begin(), s.end()); }

Buffer joined(std::initializer_list<Buffer> parts) {
    Buffer out;
    for (const Buffer& p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

Buffer prefix(const Buffer& source, std::size_t size) {
    return Buffer(source.begin(), source.begin() + static_cast<std::ptrdiff_t>(size));
}

Buffer filtered_picture(std::uint32_t width, std::uint32_t height, int filter, std::uint64_t seed) {
    return samples::png_filtered(samples::picture_like(width, height, seed), std::size_t{width} * 3, 3, filter);
}

struct DigestCase {
    std::string name;
    std::function<Buffer()> input;
};
void PrintTo(const DigestCase& c, std::ostream* os) { *os << c.name; }

std::vector<DigestCase> digest_cases() {
    std::vector<DigestCase> cases = {
        {"empty", [] { return Buffer{}; }},
        {"one_byte", [] { return text("x"); }},
        {"two_bytes", [] { return text("xy"); }},
        {"five_equal", [] { return text("aaaaa"); }},
        {"abcab", [] { return text("abcab"); }},
        {"lazy_step", [] { return text("bcdefgh_abc+abcdefgh"); }},
        {"short_text", [] { return text("hello hello hello hello, world"); }},
        {"text_1m", [] { return samples::text_like(1u << 20, 101); }},
        {"text_3m", [] { return samples::text_like(3u << 20, 102); }},
        {"picture_800x600", [] { return samples::picture_like(800, 600, 103); }},
        {"picture_png_mixed_640x480",
         [] { return samples::png_filtered(samples::picture_like(640, 480, 104), 640 * 3, 3); }},
        {"picture_png_none", [] { return filtered_picture(400, 300, 0, 105); }},
        {"picture_png_sub", [] { return filtered_picture(400, 300, 1, 105); }},
        {"picture_png_up", [] { return filtered_picture(400, 300, 2, 105); }},
        {"picture_png_average", [] { return filtered_picture(400, 300, 3, 105); }},
        {"picture_png_paeth", [] { return filtered_picture(400, 300, 4, 105); }},
        {"alpha_png_mixed_640x480", [] { return samples::png_filtered(samples::alpha_like(640, 480, 106), 640, 1); }},
        // Rows of 32,767 and 32,768 bytes after their filter byte: equal rows lie exactly at and one past the window.
        {"alpha_rows_at_window", [] { return samples::png_filtered(samples::alpha_like(32767, 6, 107), 32767, 1, 0); }},
        {"alpha_rows_past_window",
         [] { return samples::png_filtered(samples::alpha_like(32768, 6, 107), 32768, 1, 0); }},
        {"random_1m", [] { return samples::random_bytes(1u << 20, 108); }},
        {"random_65535", [] { return samples::random_bytes(65535, 109); }},
        {"random_65536", [] { return samples::random_bytes(65536, 110); }},
        {"alphabet_2", [] { return samples::small_alphabet(200000, 2, 111); }},
        {"alphabet_3", [] { return samples::small_alphabet(200000, 3, 112); }},
        {"alphabet_4", [] { return samples::small_alphabet(200000, 4, 113); }},
        {"alphabet_16", [] { return samples::small_alphabet(200000, 16, 114); }},
        {"zeros_300k", [] { return Buffer(300000, 0); }},
        {"equal_100k", [] { return Buffer(100000, 0x41); }},
        {"mixed_runs_200k", [] { return samples::mixed_runs(200000, 115); }},
        {"text_random_text",
         [] {
             return joined({samples::text_like(20000, 116), samples::random_bytes(20000, 117),
                            samples::text_like(20000, 116)});
         }},
    };
    // Every length around the 258-byte match cap, as equal bytes and as a run between two equal marks.
    for (std::size_t n : {1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 255, 256, 257, 258, 259, 260, 261, 262, 515, 516, 517,
                          518, 519}) {
        cases.push_back({"equal_" + std::to_string(n), [n] { return Buffer(n, 'z'); }});
    }
    for (std::size_t n = 254; n <= 263; ++n) {
        cases.push_back({"zero_run_" + std::to_string(n),
                         [n] { return joined({text("abc"), Buffer(n, 0), text("abc"), Buffer(n, 0), text("ab")}); }});
    }
    // Every length around 32 KiB (the window) and 64 KiB (two windows, one stored piece) of text and of
    // long-chained data.
    for (std::size_t n : {32765, 32766, 32767, 32768, 32769, 32770, 32771, 65533, 65534, 65535, 65536, 65537, 65538,
                          65539}) {
        cases.push_back({"text_prefix_" + std::to_string(n),
                         [n] { return prefix(samples::text_like(65539, 118), n); }});
        cases.push_back({"alphabet_4_prefix_" + std::to_string(n),
                         [n] { return prefix(samples::small_alphabet(65539, 4, 119), n); }});
    }
    // A pattern repeated at distances around 32,768.
    for (std::size_t gap : {32766, 32767, 32768, 32769, 32770}) {
        cases.push_back({"pattern_at_distance_" + std::to_string(gap), [gap] {
                             const Buffer pattern = text("0123456789abcdefghij");
                             return joined({pattern, Buffer(gap - pattern.size(), 0), pattern, pattern});
                         }});
    }
    // Every token count around the 16,384 of a block: one literal per byte of a de Bruijn sequence.
    for (std::size_t n = 16382; n <= 16386; ++n) {
        cases.push_back({"block_tokens_" + std::to_string(n), [n] { return prefix(samples::de_bruijn_3(26), n); }});
    }
    return cases;
}

class PinnedOutput : public testing::TestWithParam<DigestCase> {};

TEST_P(PinnedOutput, IsByteForByteUnchanged) { expect_pinned(GetParam().name, GetParam().input()); }

INSTANTIATE_TEST_SUITE_P(Inputs, PinnedOutput, testing::ValuesIn(digest_cases()),
                         [](const testing::TestParamInfo<DigestCase>& info) { return info.param.name; });

// Hundreds of small inputs over alphabets of 1 to 256 letters, their outputs one after another in one digest.
TEST(PinnedOutputs, SmallInputsOfEveryShape) {
    samples::Random rng(120);
    std::uint64_t input_bytes = 0;
    Buffer outputs;
    for (int i = 0; i < 400; ++i) {
        const Buffer data = samples::small_input(rng, 700, i % 3 == 0);
        const Buffer out = zlib_compress(data);
        input_bytes += data.size();
        outputs.insert(outputs.end(), out.begin(), out.end());
    }
    expect_pinned("small_inputs_400", input_bytes, outputs, sha256_hex(outputs));
}

// The real Publisher files: whole compound files, with their mix of text, tables and embedded pictures.
TEST(PinnedOutputs, CorpusFiles) {
    const fs::path corpus = TW_CORPUS_DIR;
    if (!fs::is_directory(corpus)) {
        GTEST_SKIP() << "corpus folder absent";
    }
    std::size_t compared = 0;
    for (const auto& [name, row] : pinned_table()) {
        constexpr std::string_view kCorpusPrefix = "corpus/";
        if (!name.starts_with(kCorpusPrefix)) {
            continue;
        }
        const fs::path path = corpus / name.substr(kCorpusPrefix.size());
        if (!fs::is_regular_file(path)) {
            continue;
        }
        std::ifstream in(path, std::ios::binary);
        expect_pinned(name, Buffer(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
        ++compared;
    }
    EXPECT_GT(compared, 0u);
}

}  // namespace
}  // namespace tw
