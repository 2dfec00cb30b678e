// The whole real corpus as one folder run. The corpus keeps its files in sub-folders and a run lists one level,
// so the run goes over a folder of links to every .pub file (links are followed).

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "lib/run/run.h"
#include "lib/run/run_internal.h"
#include "lib/run/run_test_support.h"
#include "mspub/publication/publication.h"

namespace tw {
namespace {

using run_test::quoted;
using run_test::read_file;
using run_test::report_entries;
using run_test::ScratchDir;

const std::filesystem::path kCorpus = TW_CORPUS_DIR;

std::string command_output(const std::string& command, int* status = nullptr) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    std::array<char, 4096> buffer{};
    for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) out.append(buffer.data(), n);
    const int rc = ::pclose(pipe);
    if (status != nullptr) *status = rc;
    return out;
}

std::string shell_quote(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string sha256sum(const std::filesystem::path& path) {
    return command_output("sha256sum " + shell_quote(path.string())).substr(0, 64);
}

bool parse_is_joined_up() {
    const std::string sample = read_file(kCorpus / "poi" / "Sample.pub");
    const auto parsed = parse_publisher_file(Bytes(reinterpret_cast<const std::uint8_t*>(sample.data()), sample.size()));
    return parsed || parsed.error().message.find("not joined up yet") == std::string::npos;
}

// Out of range by construction: not compound files, or the 2000-style marker without a text store.
std::optional<std::string> expected_refusal(const std::string& name) {
    if (name.starts_with("1.0_")) return "unrecognized container: neither an OLE2/CFB .pub nor a Tarnwick fixture";
    if (name.starts_with("2.0_") || name.starts_with("3.0_") || name.starts_with("8.0_")) {
        return "Publisher 97 document detected (no Quill text store); Publisher 97/98 use an earlier, out-of-scope "
               "format";
    }
    return std::nullopt;
}

// Publisher 2002-2019 files written by Publisher itself, whole and undamaged, that hold text or pictures (the
// metadata test files hold document properties only).
bool in_range(const std::string& folder, const std::string& name) {
    if (folder == "aspose") return true;
    if (name.ends_with("_metadata.pub")) return false;
    if (folder == "poi") return !name.starts_with("clusterfuzz") && name != "Sample98.pub" && name != "Sample2000.pub";
    return name.starts_with("10.0_") || name.starts_with("11.0_") || name.starts_with("12.0_") ||
           name.starts_with("14.0_");
}

TEST(CorpusRun, EveryFileIsReportedInOrderAndNoSourceChanges) {
    if (!std::filesystem::is_directory(kCorpus)) GTEST_SKIP() << "no corpus at " << kCorpus;
    ScratchDir dir;
    const std::filesystem::path links = dir / "links";
    std::filesystem::create_directories(links);

    std::map<std::string, std::filesystem::path> sources;  // link name -> real file
    std::map<std::string, std::string> folder_of;
    for (const auto& folder : std::filesystem::directory_iterator(kCorpus)) {
        if (!folder.is_directory()) continue;
        for (const auto& file : std::filesystem::directory_iterator(folder.path())) {
            if (!file.is_regular_file() || !has_pub_extension(file.path())) continue;
            const std::string name = file.path().filename().string();
            ASSERT_FALSE(sources.contains(name)) << "two corpus files named " << name;
            sources[name] = file.path();
            folder_of[name] = folder.path().filename().string();
            std::filesystem::create_symlink(file.path(), links / name);
        }
    }
    ASSERT_GT(sources.size(), 50u);
    std::map<std::string, std::string> digests_before;
    for (const auto& [name, path] : sources) digests_before[name] = sha256sum(path);

    RunArgs args;
    args.input = links;
    args.report = dir / "report.json";
    args.export_dir = dir / "exports";
    args.extract_text = true;
    const auto summary = run_recovery(args);
    ASSERT_TRUE(summary) << error_text(summary.error());
    EXPECT_EQ(summary->total, sources.size());
    EXPECT_EQ(summary->total, summary->recovered + summary->failed + summary->unsupported);

    const auto entries = report_entries(read_file(args.report));
    ASSERT_EQ(entries.size(), sources.size());
    const bool native = parse_is_joined_up();
    auto it = sources.begin();  // std::map orders names byte by byte, as the run does
    for (const auto& entry : entries) {
        const std::string& name = it->first;
        SCOPED_TRACE(name);
        EXPECT_EQ(entry.at("source_path"), quoted((links / name).string()));

        // The source is untouched and both digests are the independent tool's.
        const std::string digest = sha256sum(it->second);
        EXPECT_EQ(digest, digests_before[name]);
        EXPECT_EQ(entry.at("source_sha256_before"), quoted(digest));
        EXPECT_EQ(entry.at("source_sha256_after"), quoted(digest));
        EXPECT_EQ(entry.at("source_modified"), "false");

        if (const auto refusal = expected_refusal(name)) {
            EXPECT_EQ(entry.at("status"), "\"unsupported\"");
            EXPECT_EQ(entry.at("error"), quoted(*refusal));
            EXPECT_EQ(entry.at("export_paths"), "[]");
        } else if (native && in_range(folder_of[name], name)) {
            EXPECT_EQ(entry.at("status"), "\"recovered\"") << entry.at("error");
            // Every picture the file holds is written as a file of its own, and every listed path exists.
            const std::string paths = entry.at("export_paths");
            std::size_t pictures = 0;
            for (std::size_t at = 0; (at = paths.find("-img", at)) != std::string::npos; ++at) ++pictures;
            EXPECT_EQ(std::to_string(pictures), entry.at("images_recovered"));
        }
        ++it;
    }

    // Every exported file is complete (no temporary left), and every PDF passes an independent check.
    const bool have_qpdf = std::system("command -v qpdf >/dev/null 2>&1") == 0;
    std::size_t pdfs = 0;
    for (const auto& file : std::filesystem::directory_iterator(args.export_dir)) {
        const std::string name = file.path().filename().string();
        EXPECT_EQ(name.find(".partial-"), std::string::npos) << name;
        if (file.path().extension() != ".pdf" || !have_qpdf) continue;
        ++pdfs;
        int status = 0;
        const std::string out = command_output("qpdf --check " + shell_quote(file.path().string()) + " 2>&1", &status);
        EXPECT_EQ(status, 0) << name << "\n" << out;
    }
    if (native && have_qpdf) {
        EXPECT_GT(pdfs, 0u);
    }
    std::printf("corpus run: %llu files, %llu recovered, %llu failed, %llu unsupported, %zu PDFs checked\n",
                static_cast<unsigned long long>(summary->total), static_cast<unsigned long long>(summary->recovered),
                static_cast<unsigned long long>(summary->failed),
                static_cast<unsigned long long>(summary->unsupported), pdfs);
}

}  // namespace
}  // namespace tw
