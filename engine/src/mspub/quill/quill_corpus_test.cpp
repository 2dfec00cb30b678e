// Real Publisher files: every file whose Contents header marks the 2000 or 2002-2019 format and that carries a
// Quill store gives its stories and fonts. The expected counts were taken with an independent reading of the
// same streams; the runs must equal the direct reference.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "cfb/cfb.h"
#include "common/utf.h"
#include "mspub/quill/quill.h"
#include "mspub/quill/quill_directory.h"
#include "mspub/quill/quill_tables.h"
#include "mspub/quill/quill_test_reference.h"
#include "testsupport/corpus/corpus.h"

namespace tw {
namespace {

namespace fs = std::filesystem;

// Counts expected from one store. Characters are UTF-16 units, as utf16_length counts them, and
// fonts are counted after empty names are dropped.
struct Expected {
    std::uint64_t stories;
    std::uint64_t characters;
    std::uint64_t fonts;
};

// Path under the corpus folder -> counts. Real stores name their font table FONT and carry no TXBT or PLNT.
const std::map<std::string, Expected>& expected_counts() {
    // Keys are relative paths with forward slashes, matching generic_string below on every
    // platform. Files named for older versions are listed because selection goes by the Contents
    // header, not by the name. Each entry with zero stories is a store that must report only the
    // missing TEXT chunk.
    static const std::map<std::string, Expected> table = {
        {"aspose/christmas.pub", {22, 273, 35}},
        {"aspose/computer-classes-flyer.pub", {5, 328, 34}},
        {"aspose/easter-egg-hunt-flyer.pub", {6, 174, 34}},
        {"aspose/florist-flyer.pub", {6, 289, 28}},
        {"aspose/halloween-flyer.pub", {5, 111, 35}},
        {"dlp-testset/10.0_metadata.pub", {0, 0, 17}},
        {"dlp-testset/10.0_tables.pub", {2, 51, 17}},
        {"dlp-testset/11.0_metadata.pub", {0, 0, 17}},
        {"dlp-testset/11.0_table-merged.pub", {1, 48, 17}},
        {"dlp-testset/11.0_tables.pub", {2, 51, 17}},
        {"dlp-testset/12.0_REG-TST2-pub97-to-pub2007-with-pub2007.pub", {8, 196, 4}},
        {"dlp-testset/12.0_REG-TXT1-pub97-to-pub2007-with-pub2007.pub", {1, 1932, 6}},
        {"dlp-testset/12.0_fonts.pub", {1, 31, 26}},
        {"dlp-testset/14.0_REG-TST2-pub2010.pub", {8, 196, 4}},
        {"dlp-testset/14.0_REG-TXT1-pub2010.pub", {1, 1932, 6}},
        {"dlp-testset/14.0_metadata.pub", {0, 0, 17}},
        {"dlp-testset/8.5_essai98.pub", {6, 154, 3}},
        {"dlp-testset/8.5_pub98.t2.pub", {44, 9257, 9}},
        {"dlp-testset/8.5_pub98t1.pub", {17, 4680, 8}},
        {"dlp-testset/8.5_wizard98.pub", {44, 8823, 7}},
        {"dlp-testset/9.0_langs.pub", {1, 96, 1}},
        {"dlp-testset/9.0_text-format.pub", {1, 471, 2}},
        {"dlp-testset/9.0_text-style.pub", {1, 68, 1}},
        {"poi/51318.pub", {2, 58, 20}},
        {"poi/60685.pub", {4, 1885, 34}},
        {"poi/LinkAt0And10.pub", {1, 16, 27}},
        {"poi/LinkAt10.pub", {1, 15, 27}},
        {"poi/LinkAt10And20And30.pub", {1, 36, 27}},
        {"poi/LinkAt10And20And30And40.pub", {1, 46, 27}},
        {"poi/LinkAt10Longer.pub", {1, 15, 27}},
        {"poi/LinkAt20.pub", {1, 25, 27}},
        {"poi/Sample.pub", {6, 488, 28}},
        {"poi/Sample2.pub", {6, 593, 28}},
        {"poi/Sample2000.pub", {6, 488, 28}},
        {"poi/Sample2_2010.pub", {6, 593, 28}},
        {"poi/Sample3.pub", {6, 496, 28}},
        {"poi/Sample3_2010.pub", {6, 496, 28}},
        {"poi/Sample4.pub", {6, 490, 28}},
        {"poi/Sample4_2010.pub", {6, 490, 28}},
        {"poi/Sample98.pub", {6, 488, 28}},
        {"poi/SampleBrochure.pub", {20, 3826, 22}},
        {"poi/SampleNewsletter.pub", {44, 9364, 26}},
        {"poi/Sample_2010.pub", {6, 488, 28}},
        {"poi/Simple.pub", {2, 171, 27}},
    };
    // A function-local static, built on the first call and shared by both tests.
    return table;
}

struct CorpusStore {
    std::string name;  // path under the corpus folder
    std::vector<std::uint8_t> quill;
};

// Keeps the Quill stream of each corpus file that opens as a compound file and whose Contents
// starts E8 AC, then 0x2C or 0x22, then 00. Files failing any step are skipped without a note, so
// they are neither parsed nor counted.
std::vector<CorpusStore> corpus_stores() {
    std::vector<CorpusStore> stores;
    for (const fs::path& path : testsupport::corpus_pub_files(TW_CORPUS_DIR)) {
        std::ifstream in(path, std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto container = open_cfb(Bytes(bytes));
        if (!container) continue;
        const auto contents = read_cfb_stream(*container, {"Contents"});
        // The size check comes first, and the || stops at it, so bytes 0 to 3 are read only when
        // they exist.
        if (!contents || contents->size() < 4 || (*contents)[0] != 0xE8 || (*contents)[1] != 0xAC ||
            (*contents)[3] != 0 || ((*contents)[2] != 0x2C && (*contents)[2] != 0x22)) {
            continue;
        }
        // The Quill stream sits at the path Quill/QuillSub/CONTENTS inside the container.
        auto quill = read_cfb_stream(*container, {"Quill", "QuillSub", "CONTENTS"});
        if (!quill) continue;
        // The name is stored relative to the corpus folder so that it matches the keys of
        // expected_counts.
        stores.push_back({fs::relative(path, TW_CORPUS_DIR).generic_string(), std::move(*quill)});
    }
    return stores;
}

// Fuzzer samples are recognised only by the text "clusterfuzz" in their path.
bool is_damaged_sample(const std::string& name) { return name.find("clusterfuzz") != std::string::npos; }

TEST(QuillCorpus, EveryStoreInRangeGivesItsStoriesAndFonts) {
    if (!fs::is_directory(TW_CORPUS_DIR)) GTEST_SKIP() << "no corpus folder at " << TW_CORPUS_DIR;
    const std::vector<CorpusStore> stores = corpus_stores();
    std::size_t checked = 0;
    // Each store's counts are printed before any check, so the table is complete even when a store
    // fails or is damaged; the header widths match the row format.
    std::printf("%-62s %8s %10s %6s %6s %9s\n", "file", "stories", "characters", "runs", "fonts", "warnings");
    for (const CorpusStore& store : stores) {
        SCOPED_TRACE(store.name);
        std::vector<std::string> warnings;
        const QuillResult result = parse_quill(Bytes(store.quill), warnings);

        std::uint64_t characters = 0;
        std::uint64_t runs = 0;
        for (const Story& story : result.stories) {
            characters += utf16_length(story.text);
            runs += story.runs.size();
        }
        // %zu takes the size_t counts, and the uint64 sums are cast to unsigned long long to match
        // %llu.
        std::printf("%-62s %8zu %10llu %6llu %6zu %9zu\n", store.name.c_str(), result.stories.size(),
                    static_cast<unsigned long long>(characters), static_cast<unsigned long long>(runs),
                    result.fonts.size(), warnings.size());
        // Damaged samples are only printed and must not crash; they are not counted in checked.
        if (is_damaged_sample(store.name)) continue;  // only required to parse

        const auto it = expected_counts().find(store.name);
        // An ASSERT inside the loop ends the whole test, not just this store.
        ASSERT_NE(it, expected_counts().end()) << "a store in range without expected counts";
        EXPECT_EQ(result.stories.size(), it->second.stories);
        EXPECT_EQ(characters, it->second.characters);
        EXPECT_EQ(result.fonts.size(), it->second.fonts);
        for (const std::string& font : result.fonts) EXPECT_FALSE(font.empty());

        // A store with no stories must give exactly the no-TEXT warning; a store with text must
        // give no warning at all.
        if (result.stories.empty()) {
            EXPECT_EQ(warnings, std::vector<std::string>{
                                    "No TEXT chunk in the Quill store; document has no recoverable text flow."});
        } else {
            EXPECT_TRUE(warnings.empty());
        }
        // Each story is whole paragraphs: it ends on a paragraph mark, and no character was replaced.
        for (const Story& story : result.stories) {
            EXPECT_EQ(story.text.find("\xEF\xBF\xBD"), std::string::npos);
            // ASSERT first, since back() on an empty string is undefined.
            ASSERT_FALSE(story.text.empty());
            EXPECT_EQ(story.text.back(), '\r');
            EXPECT_TRUE(story.id.has_value());
        }
        ++checked;
    }
    // Every entry of the table must have been met. A listed file that is missing or filtered out
    // fails here, just as an unlisted store fails above.
    EXPECT_EQ(checked, expected_counts().size());
}

// Rebuilds the story spans on their own and checks that each story's runs equal what
// test::reference_runs gives for the same tables.
TEST(QuillCorpus, RunsEqualTheDirectReference) {
    if (!fs::is_directory(TW_CORPUS_DIR)) GTEST_SKIP() << "no corpus folder at " << TW_CORPUS_DIR;
    for (const CorpusStore& store : corpus_stores()) {
        SCOPED_TRACE(store.name);
        std::vector<std::string> warnings;
        const QuillResult result = parse_quill(Bytes(store.quill), warnings);
        // The directory and tables are read again so that the reference starts from the same data
        // as parse_quill; the warnings this adds are not checked.
        const std::vector<QuillEntry> entries = read_quill_directory(Bytes(store.quill), warnings);
        const QuillTables tables = read_quill_tables(Bytes(store.quill), entries, warnings);
        std::vector<StorySpan> spans;
        std::uint64_t character = 0;
        // As in cut_stories, each span ends at the decoded length of its text while the next one
        // starts after the declared length, so a truncated story leaves a gap.
        for (std::size_t i = 0; i < result.stories.size(); ++i) {
            spans.push_back({character, character + utf16_length(result.stories[i].text)});
            character += tables.story_lengths[i];
        }
        const auto expected = test::reference_runs(spans, tables.txbt, tables.plnt, tables.font_slots);
        for (std::size_t i = 0; i < result.stories.size(); ++i) EXPECT_EQ(result.stories[i].runs, expected[i]);
    }
}

}  // namespace
}  // namespace tw
