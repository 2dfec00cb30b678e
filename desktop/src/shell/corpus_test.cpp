// The window's preview road over real Publisher files: run, thumbnails of the pictures that survive the prune,
// discard. Skipped when the corpus folder is absent.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "shell/paths.h"
#include "shell/run_command.h"
#include "shell/shell_test_support.h"
#include "shell/staging.h"
#include "shell/thumbnails.h"
#include "testsupport/corpus/corpus.h"

namespace tw::shell {
namespace {

// Reads the folder named by TW_CORPUS_DIR; an empty list makes the test skip.
std::vector<std::filesystem::path> corpus_files() { return testsupport::corpus_pub_files(TW_CORPUS_DIR); }

TEST(ShellCorpus, PreviewThumbnailsAndDiscardOfRealFiles) {
    const std::vector<std::filesystem::path> files = corpus_files();
    if (files.empty()) GTEST_SKIP() << "no corpus at " << TW_CORPUS_DIR;
    // Supplies the data home whose staging() folder is checked after each discard.
    test::DataHome home;
    const ShellServices services = platform_services();
    std::size_t thumbnails_made = 0;
    for (const std::filesystem::path& file : files) {
        // A preview run with no export folder; exit code 0 or 3 is accepted, but every file's
        // integrity must be verified.
        const auto result = run_tarnwick({file.string(), std::nullopt, "preview"}, services);
        ASSERT_TRUE(result) << file << ": " << result.error();
        EXPECT_TRUE(result->exit_code == 0 || result->exit_code == 3) << file;
        EXPECT_TRUE(result->integrity.verified) << file;

        // What the page does next: thumbnails of up to eight listed pictures of the gallery's kinds.
        std::vector<std::string> pictures;
        // Goes through each file entry's export_paths in the report and keeps at most eight whose
        // lower-cased extension is a gallery picture kind.
        const nlohmann::json report = nlohmann::json::parse(result->report_json);
        for (const auto& entry : report["files"]) {
            for (const auto& path : entry["export_paths"]) {
                const std::string text = path.get<std::string>();
                const std::string extension = lower_extension(text);
                for (const char* kind : {"png", "jpg", "jpeg", "tif", "tiff", "bmp", "gif"}) {
                    if (extension == kind && pictures.size() < 8) pictures.push_back(text);
                }
            }
        }
        const auto thumbnails = make_thumbnails(pictures, 240, services);
        ASSERT_TRUE(thumbnails) << thumbnails.error();
        for (const Thumbnail& t : *thumbnails) {
            // Each thumbnail's longer edge must be exactly 240 and the other edge no larger.
            EXPECT_TRUE((t.width == 240 && t.height <= 240) || (t.height == 240 && t.width <= 240)) << t.source_path;
            ++thumbnails_made;
        }
        EXPECT_TRUE(discard_preview_staging(services));
        // The staging folder must be gone after every discard, so each file's preview starts from
        // nothing.
        EXPECT_FALSE(std::filesystem::exists(home.staging()));
    }
    // Across the whole corpus at least one thumbnail must be made, or the picture path was never
    // exercised.
    EXPECT_GT(thumbnails_made, 0u);
}

}  // namespace
}  // namespace tw::shell
