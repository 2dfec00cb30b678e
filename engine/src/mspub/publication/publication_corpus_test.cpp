#include "mspub/publication/publication.h"
#include "testsupport/corpus/corpus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tw {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<fs::path> corpus_files() { return testsupport::corpus_pub_files(TW_CORPUS_DIR); }

// Each real file either parses or is refused with one of the reader's fixed messages; files in the supported
// range (2002-2019, or 2000 with a text store) must parse and yield something a user would recognise.
TEST(ParsePublisherFileCorpus, EveryFileParsesOrIsRefusedWithItsMessage) {
    const auto files = corpus_files();
    if (files.empty()) GTEST_SKIP() << "corpus folder absent: " << TW_CORPUS_DIR;
    std::size_t parsed = 0;
    for (const auto& path : files) {
        const auto bytes = read_all(path);
        const auto result = parse_publisher_file(bytes);
        const std::string name = path.filename().string();
        const bool not_compound = name.rfind("1.0_", 0) == 0;
        const bool old_format = name.rfind("2.0_", 0) == 0 || name.rfind("3.0_", 0) == 0 || name.rfind("8.0_", 0) == 0;
        const bool damaged = name.rfind("clusterfuzz", 0) == 0;
        if (not_compound) {
            ASSERT_FALSE(result.has_value()) << name;
            EXPECT_EQ(result.error().kind, ParseErrorKind::Failed) << name;
            EXPECT_EQ(result.error().message, "unreadable OLE2/CFB container: missing OLE2/CFB signature") << name;
        } else if (old_format) {
            ASSERT_FALSE(result.has_value()) << name;
            EXPECT_EQ(result.error().kind, ParseErrorKind::Unsupported) << name;
            EXPECT_EQ(result.error().message,
                      "Publisher 97 document detected (no Quill text store); Publisher 97/98 use an earlier, "
                      "out-of-scope format")
                << name;
        } else if (!damaged) {
            ASSERT_TRUE(result.has_value()) << name << ": " << result.error().message;
            ++parsed;
            // Every in-range file of the corpus has a font table; some (the "metadata" files) have no story.
            EXPECT_FALSE(result->fonts.empty()) << name;
            for (const auto& story : result->stories) {
                EXPECT_EQ(story.text.find("\xEF\xBF\xBD"), std::string::npos) << name;
            }
            // Publisher 2000 layout directories may lack a document chunk; later ones all carry the page size.
            if (result->is_2002_or_later) {
                ASSERT_TRUE(result->page_width_emu.has_value()) << name;
                ASSERT_TRUE(result->page_height_emu.has_value()) << name;
                // Between a business card and a large poster.
                EXPECT_GE(*result->page_width_emu, 36'000u * 40) << name;
                EXPECT_LE(*result->page_width_emu, 36'000u * 2000) << name;
            }
        }
    }
    EXPECT_GT(parsed, 30u);
}

}  // namespace
}  // namespace tw
