// Every sentence that a real Publisher file's report entry carries must be true of what was written for it.
// With pages rebuilt, the PDF holds exactly those pages and the notes page; with none, the PDF is the one-page
// summary and no sentence may describe drawn pages or a notes page. Each count a sentence states must match the
// files on disk.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "lib/run/recover_file.h"
#include "lib/run/run_test_support.h"
#include "mspub/publication/publication.h"
#include "testsupport/pdf_check/pdf_check.h"
#include "testsupport/corpus/corpus.h"

namespace tw {
namespace {

using run_test::read_file;
using run_test::ScratchDir;

const std::filesystem::path kCorpus = TW_CORPUS_DIR;

std::vector<std::filesystem::path> corpus_files() { return testsupport::corpus_pub_files(kCorpus); }

// The whole-number prefix of a sentence ("12 text stories ..." gives 12); -1 when it has none.
long long leading_number(const std::string& sentence) {
    if (sentence.empty() || sentence[0] < '0' || sentence[0] > '9') return -1;
    return std::strtoll(sentence.c_str(), nullptr, 10);
}

const std::string* sentence_with(const std::vector<std::string>& sentences, const std::string& part) {
    for (const std::string& s : sentences) {
        if (s.find(part) != std::string::npos) return &s;
    }
    return nullptr;
}

TEST(NativeCorpus, EveryNoteIsTrueOfWhatWasWritten) {
    if (!std::filesystem::is_directory(kCorpus)) GTEST_SKIP() << "no corpus at " << kCorpus;
    const auto files = corpus_files();
    ASSERT_GT(files.size(), 50u);
    const char* const never_without_layout[] = {"notes page", "Layout PDF rendered", "written to the PDF",
                                                "drawn into the PDF at", "positioned layout render:",
                                                "shows the positioned layout", "Pictures are drawn into the PDF"};
    std::size_t recovered = 0;
    std::size_t with_layout = 0;
    for (const auto& source : files) {
        SCOPED_TRACE(source.string());
        ScratchDir dir;
        const auto outcome = recover_file(source, dir / "out", true, false);
        if (!outcome) continue;  // refusals and failures carry the run's fixed sentences, checked elsewhere
        ++recovered;
        const std::string stem = source.stem().string();
        const auto& paths = outcome->export_paths;
        const auto& notes = outcome->integrity_notes;
        std::vector<std::string> all = notes;
        all.insert(all.end(), outcome->limitations.begin(), outcome->limitations.end());

        // The outputs in their order.
        ASSERT_GE(paths.size(), 4u);
        EXPECT_EQ(paths[0].filename(), stem + ".pdf");
        EXPECT_EQ(paths[1].filename(), stem + ".rtf");
        EXPECT_EQ(paths[2].filename(), stem + ".docx");
        EXPECT_EQ(paths[3].filename(), stem + ".txt");

        // A file with a frame rectangle on a page gets its pages rebuilt; the PDF then holds exactly those pages
        // and the notes page, and the sentences about pages say that number.
        const std::string source_bytes = read_file(source);
        const auto parsed = parse_publisher_file(
            Bytes(reinterpret_cast<const std::uint8_t*>(source_bytes.data()), source_bytes.size()));
        ASSERT_TRUE(parsed);
        const bool positioned = std::any_of(parsed->frames.begin(), parsed->frames.end(),
                                            [](const PlacedFrame& f) { return f.rect.has_value(); });
        if (positioned) {
            EXPECT_TRUE(outcome->pages_recovered.has_value()) << "every corpus file with positioned frames has a page";
        }
        if (outcome->pages_recovered) {
            ++with_layout;
            const std::uint64_t pages = *outcome->pages_recovered;
            EXPECT_GE(pages, 1u);
            if (pdf_check::tools_missing().empty()) {
                EXPECT_EQ(pdf_check::structural_problems(paths[0], pages + 1), "");
            }
            const std::string rebuilt = std::to_string(pages) + " page(s) of the document were reconstructed";
            EXPECT_EQ(sentence_with(notes, rebuilt) != nullptr, parsed->page_chunk_count.has_value());
            EXPECT_NE(sentence_with(outcome->limitations, std::to_string(pages) + " page(s) of this document were rebuilt"),
                      nullptr);
            if (parsed->page_chunk_count) {
                const std::string text = read_file(paths[3]);
                EXPECT_NE(text.find("\npages reconstructed: " + std::to_string(pages) + " (the same number"),
                          std::string::npos);
            }
        } else {
            // Without a rebuilt page the PDF is the summary page, and no sentence may describe drawn pages.
            for (const std::string& sentence : all) {
                for (const char* phrase : never_without_layout) {
                    EXPECT_EQ(sentence.find(phrase), std::string::npos) << sentence;
                }
            }
            if (sentence_with(notes, " page chunk(s) found in the layout directory.") != nullptr) {
                EXPECT_NE(sentence_with(notes, "No page of this document could be reconstructed"), nullptr);
                EXPECT_NE(read_file(paths[3]).find("\npages reconstructed: none; page count not determined\n"),
                          std::string::npos);
            }
        }

        // Sentences about the outputs match the files written.
        EXPECT_EQ(notes.back(), "Plain-text flow also extracted alongside the RTF.");
        const std::string text = read_file(paths[3]);
        EXPECT_TRUE(text.starts_with("Tarnwick text extraction")) << text.substr(0, 80);
        const std::size_t pictures = paths.size() - 4;
        if (const std::string* images = sentence_with(notes, " embedded image(s) exported alongside the flows: ")) {
            EXPECT_EQ(leading_number(*images), static_cast<long long>(pictures));
        } else {
            EXPECT_EQ(pictures, 0u);
            EXPECT_NE(sentence_with(notes, "No exportable embedded images"), nullptr);
        }
        EXPECT_EQ(pictures, outcome->images_recovered);
        for (std::size_t i = 4; i < paths.size(); ++i) {
            EXPECT_TRUE(paths[i].filename().string().starts_with(stem + "-img")) << paths[i];
        }
        if (const std::string* stories = sentence_with(notes, " recovered (")) {
            EXPECT_EQ(leading_number(*stories), static_cast<long long>(outcome->text_frames_recovered));
            EXPECT_NE(sentence_with(notes, "Recovered text also written to a Word document"), nullptr);
        }
        if (const std::string* size = sentence_with(notes, "Page size ")) {
            // "Page size W x H mm read ..." and the text's "page size: W x H mm" state the same size.
            const std::string dims = size->substr(10, size->find(" mm") - 10);
            EXPECT_NE(text.find("page size: " + dims + " mm\n"), std::string::npos) << dims;
        }
        EXPECT_EQ(read_file(paths[0]).substr(0, 5), "%PDF-");
    }
    EXPECT_GT(recovered, 20u);
    EXPECT_GT(with_layout, 20u);
}

}  // namespace
}  // namespace tw
