// The writer is checked against an independent reader: every file it builds must list the same storages and
// streams, with the same sizes and bytes, when read back by python3-olefile.
#include "testsupport/cfb_writer/cfb_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <string>
#include <vector>

namespace tw::testsupport {
namespace {

// An interpreter that can import olefile, or empty when none is installed.
std::string olefile_python() {
    // The absolute path is tried before the PATH lookup; the first interpreter that exits 0 after
    // importing olefile wins, with its output thrown away.
    for (const char* candidate : {"/usr/bin/python3", "python3"}) {
        const std::string probe = std::string(candidate) + " -c \"import olefile\" >/dev/null 2>&1";
        if (std::system(probe.c_str()) == 0) return candidate;
    }
    return {};
}

std::vector<std::uint8_t> pattern(std::size_t size, unsigned seed) {
    std::vector<std::uint8_t> out(size);
    // Deterministic bytes that differ per seed: seed 1 gives 13, 20, 27 at i = 0, 1, 2. The i >> 8
    // term shifts each 256-byte block, since i * 7 alone repeats every 256 bytes.
    for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<std::uint8_t>(i * 7 + seed * 13 + (i >> 8));
    return out;
}

std::uint32_t checksum(const std::vector<std::uint8_t>& data) {
    std::uint32_t sum = 0;
    // Weighting by position makes swapped or shifted bytes change the sum: {1, 2} gives 1*1 + 2*2
    // = 5. The 32-bit wrap matches the script's & 0xFFFFFFFF.
    for (std::size_t i = 0; i < data.size(); ++i) sum += static_cast<std::uint32_t>((i + 1) * data[i]);
    return sum;
}

// Runs olefile over the file and returns one line per stream: "a/b/c size checksum", sorted.
std::string olefile_listing(const std::string& python, const std::vector<std::uint8_t>& file) {
    const auto dir = std::filesystem::temp_directory_path();
    static int counter = 0;
    // The process id and counter keep names distinct across test processes and across calls within
    // one.
    const auto path = dir / ("tw_cfb_writer_" + std::to_string(::getpid()) + "_" + std::to_string(++counter) + ".cfb");
    {
        // The inner scope closes the stream, so the bytes are flushed before Python opens the
        // file.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    }
    // Only streams are listed, never storages, and each path is joined with '/' in the same line
    // format the test builds for its expected text.
    const std::string script =
        "import olefile,sys\n"
        "o=olefile.OleFileIO(sys.argv[1])\n"
        "lines=[]\n"
        "for p in o.listdir(streams=True,storages=False):\n"
        "  d=o.openstream(p).read()\n"
        "  s=sum((i+1)*b for i,b in enumerate(d))&0xFFFFFFFF\n"
        "  lines.append('%s %d %d'%('/'.join(p),o.get_size(p),s))\n"
        "print('\\n'.join(sorted(lines)))\n";
    const auto script_path = path.string() + ".py";
    {
        std::ofstream out(script_path);
        out << script;
    }
    // stderr is merged into the output, so a Python error ends up in the compared text and shows
    // in the failure.
    const std::string command = python + " " + script_path + " " + path.string() + " 2>&1";
    std::string result;
    // If popen fails, the result stays empty and the comparison fails.
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe)) result += buffer;
        pclose(pipe);
    }
    // Both temporary files are removed whether or not the read succeeded.
    std::filesystem::remove(path);
    std::filesystem::remove(script_path);
    return result;
}

// One file layout to test: the name labels the case, the other fields go straight to the builder.
struct RoundTripCase {
    const char* name;
    std::uint32_t sector_size;
    std::uint32_t header_difat_limit;
    std::uint32_t extra_fat_sectors;
};

class CfbWriterRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(CfbWriterRoundTrip, OlefileReadsEveryStreamBack) {
    const std::string python = olefile_python();
    // Without an olefile-capable interpreter the case is skipped, not failed.
    if (python.empty()) GTEST_SKIP() << "python3-olefile is not installed";
    const RoundTripCase& c = GetParam();

    struct Item {
        std::vector<std::string> path;
        std::size_t size;
    };
    // Sizes sit on both sides of each limit: 4095 and 4096 around the cutoff, 64 and 65 around the
    // 64-byte mini sector, 0 for an empty stream, 70000 across many sectors.
    const std::vector<Item> items = {
        {{"Contents"}, 3000},                         // mini stream
        {{"Quill", "QuillSub", "CONTENTS"}, 9000},    // FAT, nested storages
        {{"Escher", "EscherStm"}, 4096},              // exactly the cutoff: FAT
        {{"Escher", "EscherDelayStm"}, 4095},         // just below: mini stream
        {{"Quill", "QuillSub", "Empty"}, 0},
        {{"Big"}, 70000},
        {{"A"}, 1}, {{"B"}, 64}, {{"C"}, 65},
    };
    CfbBuilder builder(c.sector_size);
    builder.set_header_difat_limit(c.header_difat_limit);
    builder.set_extra_fat_sectors(c.extra_fat_sectors);
    std::vector<std::string> expected;
    unsigned seed = 0;
    for (const Item& item : items) {
        // Pre-incremented, so every stream gets its own seed starting at 1.
        auto data = pattern(item.size, ++seed);
        std::string joined;
        // Builds the reader's form of the path, e.g. Quill/QuillSub/CONTENTS.
        for (const auto& part : item.path) joined += (joined.empty() ? "" : "/") + part;
        expected.push_back(joined + " " + std::to_string(item.size) + " " + std::to_string(checksum(data)));
        // The checksum is taken before the data is moved into the builder.
        builder.add_stream(std::span<const std::string>(item.path), std::move(data));
    }
    // Sorted because the script prints its lines sorted; for these ASCII names both sorts give the
    // same order.
    std::sort(expected.begin(), expected.end());
    std::string want;
    // Every line ends in a newline, matching the one print adds after the joined lines.
    for (const auto& line : expected) want += line + "\n";

    CfbLayout layout;
    const auto file = builder.build(&layout);
    // With 512-byte sectors a DIFAT sector holds 127 FAT entries, so 300 extra FAT sectors
    // overflow the header's 109 and one sector, needing at least 2; 4096-byte sectors hold 1023,
    // so 130 extra need at least 1.
    if (c.extra_fat_sectors > 109) {
        EXPECT_GE(layout.difat_sectors.size(), c.sector_size == 512 ? 2u : 1u);
    }
    EXPECT_EQ(olefile_listing(python, file), want);
}

// Cases take their names from the name field, so reports show, for example,
// Layouts/CfbWriterRoundTrip.OlefileReadsEveryStreamBack/Sectors512.
INSTANTIATE_TEST_SUITE_P(Layouts, CfbWriterRoundTrip,
                         ::testing::Values(RoundTripCase{"Sectors512", 512, 109, 0},
                                           RoundTripCase{"Sectors4096", 4096, 109, 0},
                                           RoundTripCase{"DifatChain512", 512, 109, 300},
                                           RoundTripCase{"DifatChain4096", 4096, 109, 130}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tw::testsupport
