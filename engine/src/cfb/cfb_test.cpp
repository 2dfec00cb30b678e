// The reader against files built by the test writer: well-formed ones in both sector sizes, and each kind of
// damage the reader has to absorb (cycles, broken DIFAT chains, data past the end, odd sizes and names).
#include "cfb/cfb.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#if defined(__unix__)
#include <sys/mman.h>
#endif

#include "testsupport/cfb_writer/cfb_writer.h"

namespace tw {
namespace {

using namespace std::string_view_literals;
using testsupport::CfbBuilder;
using testsupport::CfbLayout;
using testsupport::kCfbEndOfChain;
using testsupport::kCfbFreeSect;
using testsupport::kCfbNoStream;
using Data = std::vector<std::uint8_t>;

Data pattern(std::size_t size, unsigned seed) {
    Data out(size);
    for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<std::uint8_t>(i * 7 + seed * 31 + (i >> 9) + 1);
    return out;
}

Data head(const Data& data, std::size_t n) { return Data(data.begin(), data.begin() + std::min(n, data.size())); }

Data padded(Data data, std::size_t size) {
    data.resize(size, 0);
    return data;
}

// The four streams a Publisher file has, sized so that both the mini stream and the FAT are used, with the
// cutoff border on either side. Entries: 0 root, 1 Contents, 2 Quill, 3 QuillSub, 4 CONTENTS, 5 Escher,
// 6 EscherStm, 7 EscherDelayStm.
const Data kContents = pattern(3000, 1);
const Data kQuill = pattern(9000, 2);
const Data kEscherStm = pattern(4096, 3);
const Data kEscherDelay = pattern(4095, 4);
constexpr std::uint32_t kEntryContents = 1, kEntryQuill = 2, kEntryQuillContents = 4;

CfbBuilder sample(std::uint32_t sector_size = 512) {
    CfbBuilder b(sector_size);
    b.add_stream({"Contents"}, kContents);
    b.add_stream({"Quill", "QuillSub", "CONTENTS"}, kQuill);
    b.add_stream({"Escher", "EscherStm"}, kEscherStm);
    b.add_stream({"Escher", "EscherDelayStm"}, kEscherDelay);
    return b;
}

CfbLayout layout_of(const CfbBuilder& b) {
    CfbLayout layout;
    b.build(&layout);
    return layout;
}

// --- Opening: the messages, in the order of the checks -------------------------------------------------------

struct OpenFailureCase {
    const char* name;
    std::function<Data()> make;
    const char* message;
};

Data with_byte(Data data, std::size_t at, std::uint8_t value) {
    data[at] = value;
    return data;
}

const OpenFailureCase kOpenFailures[] = {
    {"Empty", [] { return Data{}; }, "missing OLE2/CFB signature"},
    {"SevenBytes", [] { return head(sample().build(), 7); }, "missing OLE2/CFB signature"},
    {"WrongSignature", [] { return with_byte(sample().build(), 7, 0xE0); }, "missing OLE2/CFB signature"},
    {"ShortHeader", [] { return head(sample().build(), 511); }, "file is shorter than a full OLE2/CFB header"},
    {"ShortHeaderBeforeShift",
     [] {
         CfbBuilder b = sample();
         b.set_sector_shift(10);
         return head(b.build(), 511);
     },
     "file is shorter than a full OLE2/CFB header"},
    {"SectorShift10",
     [] {
         CfbBuilder b = sample();
         b.set_sector_shift(10);
         return b.build();
     },
     "unsupported CFB sector shift 10 (expected 9 or 12)"},
    {"SectorShift65535",
     [] {
         CfbBuilder b = sample();
         b.set_sector_shift(65535);
         b.set_mini_sector_shift(7);
         return b.build();
     },
     "unsupported CFB sector shift 65535 (expected 9 or 12)"},
    {"MiniShift7",
     [] {
         CfbBuilder b = sample(4096);
         b.set_mini_sector_shift(7);
         return b.build();
     },
     "unsupported CFB mini sector shift 7 (expected 6)"},
    {"NoFat",
     [] {
         CfbBuilder b = sample();
         b.set_header_difat(0, kCfbFreeSect);
         return b.build();
     },
     "CFB container has no readable FAT"},
    {"NoFatOnlyMarkers",
     [] {
         CfbBuilder b = sample();
         for (std::uint32_t i = 0; i < 109; ++i) b.set_header_difat(i, 0xFFFFFFFA + i % 6);
         b.set_first_difat_sector(0xFFFFFFFC);
         return b.build();
     },
     "CFB container has no readable FAT"},
    {"DirectoryChainEmpty",
     [] {
         CfbBuilder b = sample();
         b.set_first_directory_sector(kCfbEndOfChain);
         return b.build();
     },
     "CFB directory chain is unreadable"},
    {"NoRootEntry",
     [] {
         CfbBuilder b = sample();
         b.set_entry_type(0, 1);
         return b.build();
     },
     "CFB directory has no root entry"},
    {"DirectoryPastEndHasNoRoot",
     [] {
         CfbBuilder b = sample();
         b.set_first_directory_sector(100000);  // a chain of one sector, wholly past the end
         return b.build();
     },
     "CFB directory has no root entry"},
};

class CfbOpenFailure : public ::testing::TestWithParam<OpenFailureCase> {};

TEST_P(CfbOpenFailure, ReportsTheFirstFailingCheck) {
    const Data file = GetParam().make();
    const auto opened = open_cfb(file);
    ASSERT_FALSE(opened.has_value());
    EXPECT_EQ(opened.error(), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(Messages, CfbOpenFailure, ::testing::ValuesIn(kOpenFailures),
                         [](const auto& info) { return std::string(info.param.name); });

#if defined(__unix__)
// The sector count comes from the file length alone. A mapping that is never touched past its first pages
// stands in for a file of more than 2 GiB.
TEST(CfbOpen, SectorCountLimitFollowsTheFileLength) {
    const Data small = sample().build();
    for (const std::uint64_t sectors : {std::uint64_t{0x400000}, std::uint64_t{0x400001}}) {
        const std::uint64_t length = 512 + sectors * 512;
        void* map = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        ASSERT_NE(map, MAP_FAILED);
        std::copy(small.begin(), small.end(), static_cast<std::uint8_t*>(map));
        const auto opened = open_cfb(Bytes(static_cast<const std::uint8_t*>(map), length));
        if (sectors == 0x400000) {
            ASSERT_TRUE(opened.has_value()) << opened.error();
            EXPECT_EQ(read_cfb_stream(*opened, {"Contents"}), kContents);
        } else {
            ASSERT_FALSE(opened.has_value());
            EXPECT_EQ(opened.error(), "CFB container declares an implausible sector count");
        }
        munmap(map, length);
    }
}
#endif

// --- Well-formed files -----------------------------------------------------------------------------------------

class CfbRoundTrip : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(CfbRoundTrip, ReadsEveryStreamBackWhole) {
    const Data file = sample(GetParam()).build();
    const auto c = open_cfb(file);
    ASSERT_TRUE(c.has_value()) << c.error();
    EXPECT_EQ(c->sector_size, GetParam());
    EXPECT_EQ(c->mini_cutoff, 4096u);
    EXPECT_EQ(c->root, 0u);
    EXPECT_EQ(c->file_data.data(), file.data());  // a view of the caller's bytes, not a copy
    EXPECT_EQ(c->entries[kEntryQuill].name, "Quill");
    EXPECT_EQ(read_cfb_stream(*c, {"Contents"}), kContents);
    EXPECT_EQ(read_cfb_stream(*c, {"Quill", "QuillSub", "CONTENTS"}), kQuill);
    EXPECT_EQ(read_cfb_stream(*c, {"Escher", "EscherStm"}), kEscherStm);         // exactly the cutoff: FAT
    EXPECT_EQ(read_cfb_stream(*c, {"Escher", "EscherDelayStm"}), kEscherDelay);  // one below: mini stream
    const std::vector<std::string> path = {"Quill", "QuillSub", "CONTENTS"};
    EXPECT_EQ(read_cfb_stream(*c, std::span<const std::string>(path)), kQuill);
}

// A stream whose sectors follow one another is read in place; one in the mini stream is copied out. Either way
// the bytes are those of the plain read.
TEST_P(CfbRoundTrip, BorrowsContiguousStreamsFromTheFile) {
    const Data file = sample(GetParam()).build();
    const auto c = open_cfb(file);
    ASSERT_TRUE(c.has_value()) << c.error();
    const struct {
        std::initializer_list<std::string_view> path;
        const Data& expected;
        bool borrowed;
    } cases[] = {{{"Quill", "QuillSub", "CONTENTS"}, kQuill, true},
                 {{"Escher", "EscherStm"}, kEscherStm, true},
                 {{"Escher", "EscherDelayStm"}, kEscherDelay, false},
                 {{"Contents"}, kContents, false}};
    for (const auto& k : cases) {
        const auto stream = borrow_cfb_stream(*c, k.path);
        ASSERT_TRUE(stream.has_value());
        const Bytes bytes = stream->bytes();
        EXPECT_EQ(Data(bytes.begin(), bytes.end()), k.expected);
        EXPECT_EQ(stream->is_borrowed(), k.borrowed);
        if (k.borrowed) {
            EXPECT_GE(bytes.data(), file.data());
            EXPECT_LE(bytes.data() + bytes.size(), file.data() + file.size());
        }
    }
    EXPECT_FALSE(borrow_cfb_stream(*c, {"Escher", "Missing"}).has_value());
}

INSTANTIATE_TEST_SUITE_P(SectorSizes, CfbRoundTrip, ::testing::Values(512u, 4096u));

// The cutoff is the header's, taken as stored: moving it moves the border between the two ways of reading.
TEST(CfbRoundTrip, MiniCutoffBorderFollowsTheHeader) {
    for (const std::uint32_t cutoff : {64u, 4097u, 10000u}) {
        CfbBuilder b;
        b.set_mini_cutoff(cutoff);
        const Data below = pattern(cutoff - 1, 5), at = pattern(cutoff, 6);
        b.add_stream({"Below"}, below);
        b.add_stream({"At"}, at);
        const Data file = b.build();
        const auto c = open_cfb(file);
        ASSERT_TRUE(c.has_value()) << c.error();
        EXPECT_EQ(c->mini_cutoff, cutoff);
        EXPECT_EQ(read_cfb_stream(*c, {"Below"}), below) << cutoff;
        EXPECT_EQ(read_cfb_stream(*c, {"At"}), at) << cutoff;
    }
}

TEST(CfbRoundTrip, ReadsThroughADifatChain) {
    CfbBuilder b = sample();
    b.set_extra_fat_sectors(300);  // more than the header's 109 slots: the rest go to a DIFAT chain
    CfbLayout layout;
    const Data file = b.build(&layout);
    ASSERT_GE(layout.difat_sectors.size(), 2u);
    const auto c = open_cfb(file);
    ASSERT_TRUE(c.has_value()) << c.error();
    EXPECT_EQ(read_cfb_stream(*c, {"Quill", "QuillSub", "CONTENTS"}), kQuill);
    EXPECT_EQ(read_cfb_stream(*c, {"Contents"}), kContents);
}

// --- Damaged FAT and DIFAT -------------------------------------------------------------------------------------

TEST(CfbDamage, FatSectorPastTheEndReadsAsFreeEntries) {
    CfbBuilder b = sample();
    const CfbLayout layout = layout_of(b);
    b.set_header_difat(0, 50000);
    b.set_header_difat(1, layout.fat_sectors[0]);
    const Data file = b.build();
    const auto c = open_cfb(file);
    ASSERT_TRUE(c.has_value()) << c.error();
    const std::uint64_t sectors = (file.size() - 1) / 512;
    ASSERT_EQ(c->fat.size(), sectors + 128);  // capped at S + sector_size / 4
    for (std::size_t i = 0; i < 128; ++i) EXPECT_EQ(c->fat[i], 0xFFFFFFFFu) << i;
}

TEST(CfbDamage, FatSectorListedTwiceIsReadTwice) {
    CfbBuilder b = sample();
    const CfbLayout layout = layout_of(b);
    b.set_header_difat(1, layout.fat_sectors[0]);
    const Data file = b.build();
    const auto c = open_cfb(file);
    ASSERT_TRUE(c.has_value()) << c.error();
    ASSERT_GT(c->fat.size(), 128u);
    for (std::size_t i = 128; i < c->fat.size(); ++i) EXPECT_EQ(c->fat[i], c->fat[i - 128]) << i;
    EXPECT_EQ(read_cfb_stream(*c, {"Quill", "QuillSub", "CONTENTS"}), kQuill);
}

// All FAT sectors listed in the DIFAT chain only, whose links are then bent into loops.
struct DifatLoopCase {
    const char* name;
    std::uint32_t extra_fat_sectors;
    std::size_t loop_from;  // DIFAT sector (index in the chain) whose next link is bent
    std::size_t loop_to;
};

class CfbDifatLoop : public ::testing::TestWithParam<DifatLoopCase> {};

TEST_P(CfbDifatLoop, StopsAtTheFirstRepeat) {
    CfbBuilder b = sample();
    b.set_header_difat_limit(0);
    b.set_extra_fat_sectors(GetParam().extra_fat_sectors);
    const CfbLayout layout = layout_of(b);
    ASSERT_GT(layout.difat_sectors.size(), GetParam().loop_from);
    b.patch_u32(layout.sector_offset(layout.difat_sectors[GetParam().loop_from]) + 508,
                layout.difat_sectors[GetParam().loop_to]);
    const Data file = b.build();
    const auto c = open_cfb(file);
    ASSERT_TRUE(c.has_value()) << c.error();
    EXPECT_EQ(read_cfb_stream(*c, {"Quill", "QuillSub", "CONTENTS"}), kQuill);
    EXPECT_EQ(read_cfb_stream(*c, {"Escher", "EscherDelayStm"}), kEscherDelay);
}

INSTANTIATE_TEST_SUITE_P(Chains, CfbDifatLoop,
                         ::testing::Values(DifatLoopCase{"SelfLoop", 0, 0, 0}, DifatLoopCase{"TwoSectors", 200, 1, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// A DIFAT sector cut by the end of the file gives the entries that are still there and ends the chain.
TEST(CfbDamage, DifatSectorCutByTheEndOfTheFile) {
    auto make = [](const Data& tail) {
        CfbBuilder b = sample();
        b.set_header_difat_limit(0);
        b.add_stream({"Tail"}, tail);
        return b;
    };
    const CfbLayout layout = layout_of(make(Data(4096)));
    const std::uint32_t tail = layout.entry_start.back();
    // The tail stream holds a DIFAT sector: the real FAT sector, then a free slot.
    Data difat(4096, 0xFF);
    for (int i = 0; i < 4; ++i) difat[i] = static_cast<std::uint8_t>(layout.fat_sectors[0] >> (8 * i));
    CfbBuilder b = make(difat);
    b.set_first_difat_sector(tail);
    b.truncate(layout.sector_offset(tail) + 100);  // its last slot, the next link, is gone
    const Data file = b.build();
    const auto c = open_cfb(file);
    ASSERT_TRUE(c.has_value()) << c.error();
    EXPECT_EQ(read_cfb_stream(*c, {"Contents"}), kContents);
    EXPECT_EQ(read_cfb_stream(*c, {"Quill", "QuillSub", "CONTENTS"}), kQuill);
}

TEST(CfbChainWalk, DistinctSectorsBoundedByTheTable) {
    struct Case {
        std::vector<std::uint32_t> table;
        std::uint32_t start;
        std::vector<std::uint32_t> chain;
    };
    const Case cases[] = {
        {{1, 2, kCfbEndOfChain}, 0, {0, 1, 2}},
        {{1, 0}, 0, {0, 1}},                       // A -> B -> A
        {{0}, 0, {0}},                             // self loop
        {{5}, 0, {0, 5}},                          // leaves the table: included once
        {{1, 2, 3, 0xFFFFFFFA}, 0, {0, 1, 2, 3}},  // the lowest marker ends the chain
        {{1, 2, kCfbEndOfChain}, kCfbEndOfChain, {}},
        {{1, 2, kCfbEndOfChain}, 0xFFFFFFFA, {}},
        {{}, 3, {3}},
        {{2, 0, 1}, 1, {1, 0, 2}},
    };
    for (const Case& c : cases) EXPECT_EQ(walk_sector_chain(c.table, c.start), c.chain);
}

// --- Damaged streams -------------------------------------------------------------------------------------------

struct StreamDamageCase {
    const char* name;
    // Damages the sample given its layout; returns the path read and the bytes expected.
    std::function<void(CfbBuilder&, const CfbLayout&)> damage;
    std::vector<std::string> path;
    Data expected;
};

const StreamDamageCase kStreamDamage[] = {
    {"FatCycle",
     [](CfbBuilder& b, const CfbLayout& l) {
         b.set_fat_entry(l.entry_start[kEntryQuillContents] + 1, l.entry_start[kEntryQuillContents]);
     },
     {"Quill", "QuillSub", "CONTENTS"},
     head(kQuill, 1024)},
    {"FatNextBeyondTheTable",
     [](CfbBuilder& b, const CfbLayout& l) { b.set_fat_entry(l.entry_start[kEntryQuillContents], 0x00FFFFFF); },
     {"Quill", "QuillSub", "CONTENTS"},
     padded(head(kQuill, 512), 1024)},
    {"SizeBeyondTheChain",
     [](CfbBuilder& b, const CfbLayout&) { b.set_entry_size(kEntryQuillContents, 20000); },
     {"Quill", "QuillSub", "CONTENTS"},
     padded(kQuill, 18 * 512)},
    {"StartPastTheEnd",
     [](CfbBuilder& b, const CfbLayout&) { b.set_entry_start_sector(kEntryQuillContents, 100000); },
     {"Quill", "QuillSub", "CONTENTS"},
     Data(512, 0)},
    {"StartIsAMarker",
     [](CfbBuilder& b, const CfbLayout&) { b.set_entry_start_sector(kEntryQuillContents, kCfbEndOfChain); },
     {"Quill", "QuillSub", "CONTENTS"},
     Data{}},
    {"SizeZero",
     [](CfbBuilder& b, const CfbLayout&) { b.set_entry_size(kEntryQuillContents, 0); },
     {"Quill", "QuillSub", "CONTENTS"},
     Data{}},
    {"MiniCycle",
     [](CfbBuilder& b, const CfbLayout& l) {
         b.set_mini_fat_entry(l.entry_start[kEntryContents] + 1, l.entry_start[kEntryContents]);
     },
     {"Contents"},
     head(kContents, 128)},
    {"MiniSectorPastTheMiniStream",
     [](CfbBuilder& b, const CfbLayout& l) { b.set_mini_fat_entry(l.entry_start[kEntryContents], 100000); },
     {"Contents"},
     padded(head(kContents, 64), 128)},
    {"MiniStartIsAMarker",
     [](CfbBuilder& b, const CfbLayout&) { b.set_entry_start_sector(kEntryContents, kCfbFreeSect); },
     {"Contents"},
     Data{}},
    // Version 3 files keep only the low 32 bits of a size.
    {"SizeHighBitsIgnoredWith512",
     [](CfbBuilder& b, const CfbLayout&) { b.set_entry_size(kEntryContents, 0x100000100ull); },
     {"Contents"},
     head(kContents, 256)},
};

class CfbStreamDamage : public ::testing::TestWithParam<StreamDamageCase> {};

TEST_P(CfbStreamDamage, ComesBackShortOrZeroFilled) {
    CfbBuilder b = sample();
    GetParam().damage(b, layout_of(b));
    const Data file = b.build();
    const auto c = open_cfb(file);
    ASSERT_TRUE(c.has_value()) << c.error();
    const auto read = read_cfb_stream(*c, std::span<const std::string>(GetParam().path));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, GetParam().expected);
    // Reading in place never borrows what a damaged chain or the end of the file would change.
    const auto borrowed = borrow_cfb_stream(*c, std::span<const std::string>(GetParam().path));
    ASSERT_TRUE(borrowed.has_value());
    const Bytes bytes = borrowed->bytes();
    EXPECT_EQ(Data(bytes.begin(), bytes.end()), GetParam().expected);
    // The other streams are untouched by the damage.
    EXPECT_EQ(read_cfb_stream(*c, {"Escher", "EscherStm"}), kEscherStm);
}

INSTANTIATE_TEST_SUITE_P(Cases, CfbStreamDamage, ::testing::ValuesIn(kStreamDamage),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CfbDamage, SizeKeepsAllBitsWith4096) {
    CfbBuilder b = sample(4096);
    b.set_entry_size(kEntryQuillContents, 0x100000100ull);
    const Data file = b.build();
    const auto c = open_cfb(file);
    ASSERT_TRUE(c.has_value()) << c.error();
    EXPECT_EQ(c->entries[kEntryQuillContents].size, 0x100000100ull);
    EXPECT_EQ(read_cfb_stream(*c, {"Quill", "QuillSub", "CONTENTS"}), padded(kQuill, 3 * 4096));
}

TEST(CfbDamage, StreamCutByTheEndOfTheFileIsZeroFilled) {
    CfbBuilder b;
    const Data big = pattern(9000, 7);
    b.add_stream({"Big"}, big);
    const CfbLayout layout = layout_of(b);
    b.truncate(layout.sector_offset(layout.entry_start[1]) + 1000);
    const Data file = b.build();
    const auto c = open_cfb(file);
    ASSERT_TRUE(c.has_value()) << c.error();
    EXPECT_EQ(read_cfb_stream(*c, {"Big"}), padded(head(big, 1000), 9000));
    const auto borrowed = borrow_cfb_stream(*c, {"Big"});
    ASSERT_TRUE(borrowed.has_value());
    EXPECT_FALSE(borrowed->is_borrowed());
    EXPECT_EQ(Data(borrowed->bytes().begin(), borrowed->bytes().end()), padded(head(big, 1000), 9000));
}

TEST(CfbDamage, DirectoryEntryCutByTheEndOfTheFileTakesDefaults) {
    CfbBuilder b = sample();
    const CfbLayout layout = layout_of(b);
    b.truncate(layout.entry_offset(1) + 10);
    const Data file = b.build();
    const auto c = open_cfb(file);
    ASSERT_TRUE(c.has_value()) << c.error();
    // Both directory sectors' worth of entries are kept, though the second lies wholly past the end.
    ASSERT_EQ(c->entries.size(), 8u);
    EXPECT_EQ(c->entries[7].entry_type, 0);
    const CfbDirEntry& e = c->entries[1];
    EXPECT_EQ(e.name, "");
    EXPECT_EQ(e.entry_type, 0);
    EXPECT_EQ(e.left, 0xFFFFFFFFu);
    EXPECT_EQ(e.right, 0xFFFFFFFFu);
    EXPECT_EQ(e.child, 0xFFFFFFFFu);
    EXPECT_EQ(e.start_sector, 0xFFFFFFFEu);
    EXPECT_EQ(e.size, 0u);
    EXPECT_EQ(read_cfb_stream(*c, {"Contents"}), std::nullopt);
}

TEST(CfbDamage, DirectoryStopsAt65536Entries) {
    // A long stream whose first 128 bytes form a root entry serves as the directory.
    Data dir(70000 * 128, 0);
    dir[0x40] = 2;  // name length of an empty name
    dir[0x42] = 5;
    CfbBuilder b;
    b.add_stream({"Dir"}, dir);
    const CfbLayout layout = layout_of(b);
    b.set_first_directory_sector(layout.entry_start[1]);
    const Data file = b.build();
    const auto c = open_cfb(file);
    ASSERT_TRUE(c.has_value()) << c.error();
    EXPECT_EQ(c->entries.size(), 65536u);
    EXPECT_EQ(c->root, 0u);
}

TEST(CfbDamage, RootThatIsNotTheFirstEntryIsFound) {
    CfbBuilder b = sample();
    b.set_entry_type(0, 1);
    b.set_entry_type(kEntryQuill, 5);
    const Data file = b.build();
    const auto c = open_cfb(file);
    ASSERT_TRUE(c.has_value()) << c.error();
    EXPECT_EQ(c->root, kEntryQuill);
    EXPECT_EQ(read_cfb_stream(*c, {"QuillSub", "CONTENTS"}), kQuill);
}

// --- Finding streams -------------------------------------------------------------------------------------------

TEST(CfbFind, PathComponentsMustHaveTheWantedType) {
    CfbBuilder b = sample();
    const Data stream = pattern(100, 8), inner = pattern(200, 9);
    b.add_stream({"Data"}, stream);
    b.add_stream({"Data", "Inner"}, inner);  // a storage of the same name as the stream
    const Data file = b.build();
    const auto c = open_cfb(file);
    ASSERT_TRUE(c.has_value()) << c.error();
    EXPECT_EQ(read_cfb_stream(*c, std::span<const std::string>{}), std::nullopt);
    EXPECT_EQ(read_cfb_stream(*c, {"Quill"}), std::nullopt);
    EXPECT_EQ(read_cfb_stream(*c, {"Quill", "QuillSub"}), std::nullopt);
    EXPECT_EQ(read_cfb_stream(*c, {"Contents", "CONTENTS"}), std::nullopt);
    EXPECT_EQ(read_cfb_stream(*c, {"Missing"}), std::nullopt);
    EXPECT_EQ(read_cfb_stream(*c, {"Data"}), stream);
    EXPECT_EQ(read_cfb_stream(*c, {"Data", "Inner"}), inner);
}

TEST(CfbFind, SameNamedSiblingsGoInCandidateOrder) {
    CfbBuilder b;
    const std::uint32_t a = b.add_stream({"Dup"}, pattern(10, 1));
    const std::uint32_t bb = b.add_stream({"Dup"}, pattern(10, 2));
    const std::uint32_t other = b.add_stream({"Other"}, pattern(10, 3));
    const std::uint32_t c3 = b.add_stream({"Dup"}, pattern(10, 4));
    // other is the top; its left subtree holds a, its right subtree bb then c3 below it. A loop back to the
    // top and a link past the directory must not disturb the walk.
    b.set_entry_links(0, kCfbNoStream, kCfbNoStream, other);
    b.set_entry_links(other, a, bb, kCfbNoStream);
    b.set_entry_links(a, other, kCfbNoStream, kCfbNoStream);
    b.set_entry_links(bb, c3, 999, kCfbNoStream);
    b.set_entry_links(c3, kCfbNoStream, kCfbNoStream, kCfbNoStream);
    const Data file = b.build();
    const auto c = open_cfb(file);
    ASSERT_TRUE(c.has_value()) << c.error();
    EXPECT_EQ(read_cfb_stream(*c, {"Dup"}), pattern(10, 2));  // the right subtree comes first

    // Once bb is no stream, c3 (in bb's left subtree) comes before a (in the top's left subtree).
    b.set_entry_type(bb, 1);
    const Data file2 = b.build();
    const auto c2 = open_cfb(file2);
    ASSERT_TRUE(c2.has_value()) << c2.error();
    EXPECT_EQ(read_cfb_stream(*c2, {"Dup"}), pattern(10, 4));
}

TEST(CfbFind, OnlyAsciiLettersMatchWithoutCase) {
    struct Case {
        std::string stored;
        std::string wanted;
        bool found;
    };
    const Case cases[] = {
        {"Contents", "contents", true},   {"contents", "CONTENTS", true},  {"Contents", "Content", false},
        {"Contents", "Contents ", false}, {"\xC3\x9Cnit", "\xC3\x9Cnit", true},  // Ünit
        {"\xC3\x9Cnit", "\xC3\xBCnit", false},                                  // Ünit vs ünit
        {"\xC3\x9Cnit", "\xC3\x9CNIT", true},                                   // ASCII part folds
        {"Stra\xC3\x9F" "e", "STRASSE", false},                                 // no full case folding
        {"A[b", "a{B", false},  // only A-Z fold: '[' is not '{'
    };
    for (const Case& k : cases) {
        CfbBuilder b;
        b.add_stream({k.stored}, pattern(5, 1));
        const Data file = b.build();
        const auto c = open_cfb(file);
        ASSERT_TRUE(c.has_value()) << c.error();
        EXPECT_EQ(read_cfb_stream(*c, {k.wanted}).has_value(), k.found) << k.stored << " / " << k.wanted;
    }
}

// Publisher 2002 to 2010 store the picture stream as "EscherDelayStm" followed by a NUL unit that the name
// length counts. Such a stream must be found under its plain name, or the document's pictures are lost.
TEST(CfbFind, TrailingNulUnitsAreNotPartOfTheName) {
    CfbBuilder b;
    const Data pictures = pattern(5000, 3), stm = pattern(300, 4);
    b.add_stream({"Escher", "EscherDelayStm\0"sv}, pictures);
    b.add_stream({"Escher", "EscherStm\0\0"sv}, stm);
    b.add_stream({"Escher", "Escher\0Part"sv}, pattern(10, 5));
    b.add_stream({"Empty\0"sv}, {});
    const Data file = b.build();
    const auto c = open_cfb(file);
    ASSERT_TRUE(c.has_value()) << c.error();
    EXPECT_EQ(c->entries[2].name, "EscherDelayStm\0"sv);  // the name itself is kept as stored
    EXPECT_EQ(read_cfb_stream(*c, {"Escher", "EscherDelayStm"}), pictures);
    EXPECT_EQ(read_cfb_stream(*c, {"escher", "escherdelaystm"}), pictures);
    EXPECT_EQ(read_cfb_stream(*c, {"Escher", "EscherStm"}), stm);
    EXPECT_EQ(read_cfb_stream(*c, {"Escher", "Escher"}), std::nullopt);  // an inner NUL still counts
    EXPECT_EQ(read_cfb_stream(*c, {"Escher", "EscherPart"}), std::nullopt);
    EXPECT_EQ(read_cfb_stream(*c, {"Empty"}), Data{});  // found, and empty
}

// A name length larger than the name pulls in the zero units after it; they are trailing NULs too.
TEST(CfbFind, NameLengthDecidesTheUnitsTaken) {
    struct Case {
        std::uint16_t length;
        std::string name;
        bool found;
    };
    const Case cases[] = {
        {0, "", false},
        {3, "", false},
        {4, "C", false},
        {18, "Contents", true},
        {200, std::string("Contents") + std::string(23, '\0'), true},
    };
    for (const Case& k : cases) {
        CfbBuilder b;
        b.add_stream({"Contents"}, kContents);
        b.set_entry_name_length(1, k.length);
        const Data file = b.build();
        const auto c = open_cfb(file);
        ASSERT_TRUE(c.has_value()) << c.error();
        EXPECT_EQ(c->entries[1].name, k.name) << k.length;
        EXPECT_EQ(read_cfb_stream(*c, {"Contents"}).has_value(), k.found) << k.length;
    }
}

}  // namespace
}  // namespace tw
