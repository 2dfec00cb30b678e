// The real Publisher files of the corpus: for every file whose stories can be read, LibreOffice reads back out
// of our RTF and our DOCX exactly the story text that was recovered, paragraph for paragraph; every RTF is
// ASCII with balanced groups, every DOCX passes unzip's test and each of its parts is well-formed XML.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "cfb/cfb.h"
#include "common/utf.h"
#include "docx/docx.h"
#include "docx/test_tools.h"
#include "lib/docx_blocks/docx_blocks.h"
#include "lib/rtf/rtf.h"
#include "mspub/publication/publication.h"
#include "mspub/quill/quill.h"

namespace tw {
namespace {

namespace fs = std::filesystem;
namespace tt = test_tools;

struct CorpusFile {
    fs::path path;
    ParsedPublication publication;
    std::string source;  // which reader gave the stories
};

// Collects .pub files whatever the case of the extension; sorting fixes the order, so each file's
// output index and printed line stay the same between runs. A missing root gives an empty list.
std::vector<fs::path> corpus_paths() {
    std::vector<fs::path> paths;
    const fs::path root(TW_CORPUS_DIR);
    std::error_code ec;
    if (!fs::is_directory(root, ec)) return paths;
    for (const auto& entry : fs::recursive_directory_iterator(root, ec)) {
        std::string extension = entry.path().extension().string();
        std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
        if (entry.is_regular_file() && extension == ".pub") paths.push_back(entry.path());
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

// The stories of a file: from the whole-document reader when it succeeds, else straight from the Quill store.
std::optional<CorpusFile> read_corpus_file(const fs::path& path) {
    // The whole file is read into memory before either reader sees it.
    const std::string bytes = tt::read_file(path);
    const Bytes data(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    // A parse that succeeds but finds no stories falls through to reading the Quill stream
    // directly.
    if (auto parsed = parse_publisher_file(data); parsed && !parsed->stories.empty()) {
        return CorpusFile{path, std::move(*parsed), "publication"};
    }
    const auto container = open_cfb(data);
    if (!container) return std::nullopt;
    // The text store is the CONTENTS stream under Quill/QuillSub in the compound file.
    const auto quill = read_cfb_stream(*container, {"Quill", "QuillSub", "CONTENTS"});
    if (!quill) return std::nullopt;
    std::vector<std::string> warnings;
    // Warnings are collected only to satisfy the call and are then discarded.
    QuillResult result = parse_quill(*quill, warnings);
    // A file from which neither reader recovers stories is left out of the test entirely.
    if (result.stories.empty()) return std::nullopt;
    ParsedPublication publication;
    publication.stories = std::move(result.stories);
    publication.fonts = std::move(result.fonts);
    return CorpusFile{path, std::move(publication), "quill"};
}

// The controls that the expected text drops: every C0 control except tab, DEL and the C1 range
// 0x80 to 0x9F.
bool is_dropped_control(char32_t cp) { return (cp < 0x20 && cp != '\t') || (cp >= 0x7F && cp <= 0x9F); }

// The text split at the given separators, each piece without control characters (and, for the DOCX, without
// what XML cannot hold); CR LF counts as one separator when LF is one.
std::vector<std::string> pieces(const std::string& text, std::u32string_view separators, bool xml) {
    // Starts with one empty piece, so text without separators gives one piece and empty text gives
    // [""]; each separator opens a new piece. With separators "\r\n\v", "a\r\nb" gives "a" and "b"
    // because the LF after a CR is skipped.
    std::vector<std::string> out(1);
    const std::u32string units = utf8_to_utf32(text);
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char32_t cp = units[i];
        if (separators.find(cp) != std::u32string_view::npos) {
            if (cp == '\r' && i + 1 < units.size() && units[i + 1] == '\n' &&
                separators.find(U'\n') != std::u32string_view::npos) {
                ++i;
            }
            out.emplace_back();
        } else if (!is_dropped_control(cp) && !(xml && (cp == 0xFFFE || cp == 0xFFFF))) {
            append_utf8(out.back(), cp);
        }
    }
    return out;
}

std::string story_heading(std::size_t n, std::size_t count, const Story& story) {
    // An id is printed in uppercase hex, so id 26 of the second of three stories gives "Story 2 of
    // 3 (id 0x1A)".
    std::string heading = "Story " + std::to_string(n) + " of " + std::to_string(count);
    if (story.id) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%X", *story.id);
        heading += std::string(" (id 0x") + hex + ")";
    }
    return heading;
}

std::vector<std::string> plain_paragraphs(const Story& story, bool xml) {
    std::vector<std::string> out = pieces(story.text, U"\r\n\v", xml);
    while (!out.empty() && out.back().empty()) out.pop_back();
    return out;
}

// The expected RTF text: the title line, then for each story a blank line, its heading and its
// paragraphs. Run stories split only at CR, so a vertical tab is dropped as a control, and their
// trailing empty lines are kept.
std::vector<std::string> expected_rtf_lines(const ParsedPublication& publication, std::string_view version) {
    std::vector<std::string> lines = {"Recovered text \u2014 " + std::string(version)};
    if (publication.stories.empty()) lines.insert(lines.end(), {"", "(no recoverable text stories in this document)"});
    const std::size_t count = publication.stories.size();
    for (std::size_t n = 1; n <= count; ++n) {
        const Story& story = publication.stories[n - 1];
        lines.insert(lines.end(), {"", story_heading(n, count, story)});
        // Plain stories split at CR, LF and vertical tab and lose trailing empty lines.
        const auto paragraphs = story.runs.empty() ? plain_paragraphs(story, false) : pieces(story.text, U"\r", false);
        lines.insert(lines.end(), paragraphs.begin(), paragraphs.end());
    }
    return lines;
}

// The expected DOCX text: the title, the opening paragraph taken from the built blocks, then per
// story a blank line, its heading and its paragraphs split at CR and vertical tab. With no stories
// it ends with the no-stories paragraph.
std::vector<std::string> expected_docx_lines(const ParsedPublication& publication, std::string_view version) {
    const DocxDocument document = native_docx_blocks(publication, version);
    std::vector<std::string> lines = {"Recovered text \u2014 " + std::string(version),
             std::get<DocxBlock::Paragraph>(document.blocks[1].value).text};
    if (publication.stories.empty()) {
        lines.push_back(std::get<DocxBlock::Paragraph>(document.blocks[2].value).text);
        return lines;
    }
    const std::size_t count = publication.stories.size();
    for (std::size_t n = 1; n <= count; ++n) {
        const Story& story = publication.stories[n - 1];
        lines.insert(lines.end(), {"", story_heading(n, count, story)});
        auto paragraphs = story.runs.empty() ? plain_paragraphs(story, true) : pieces(story.text, U"\r\v", true);
        // Only a plain story can give no paragraphs, because pieces always returns at least one;
        // the placeholder matches the one the builder writes.
        if (paragraphs.empty()) paragraphs.push_back("(empty story)");
        lines.insert(lines.end(), paragraphs.begin(), paragraphs.end());
    }
    return lines;
}

// The same filtering as pieces with xml set, applied to the whole string without splitting it.
std::string xml_text(const std::string& text) {
    std::string out;
    for (const char32_t cp : utf8_to_utf32(text)) {
        if (!is_dropped_control(cp) && cp != 0xFFFE && cp != 0xFFFF) append_utf8(out, cp);
    }
    return out;
}

// What the python-docx readback of test_tools gives for these blocks.
std::string expected_readback(const DocxDocument& document) {
    using tt::hex_of;
    std::string out;
    for (const DocxBlock& block : document.blocks) {
        if (const auto* heading = std::get_if<DocxBlock::Heading>(&block.value)) {
            out += "P -\n";
            if (!heading->text.empty()) out += "R 1 0 0 - - - " + hex_of(xml_text(heading->text)) + "\n";
        } else if (const auto* paragraph = std::get_if<DocxBlock::Paragraph>(&block.value)) {
            out += "P -\n";
            if (!paragraph->text.empty()) out += "R 0 0 0 - - - " + hex_of(xml_text(paragraph->text)) + "\n";
        } else if (std::holds_alternative<DocxBlock::PageBreak>(block.value)) {
            // A page break reads back as a run holding a single newline.
            out += "P -\nR 0 0 0 - - - 0a\n";
        } else {
            const auto& styled = std::get<DocxBlock::Styled>(block.value);
            // Indexed by the numeric value of DocxAlignment, so this order must follow the enum's
            // declaration.
            static constexpr const char* kNames[] = {"left", "center", "right", "both"};
            out += std::string("P ") + (styled.alignment ? kNames[static_cast<int>(*styled.alignment)] : "-") + "\n";
            for (const DocxRun& run : styled.runs) {
                // Half-points, rounded: 9.5 pt gives 19; a size under a quarter point rounds to 0
                // and prints "-" as if there were no size.
                const long long size = run.size_pt ? std::llround(static_cast<double>(*run.size_pt) * 2.0) : 0;
                // Six hex digits and the terminating null fit the eight bytes.
                char colour[8] = "-";
                if (run.colour) std::snprintf(colour, sizeof colour, "%02X%02X%02X", (*run.colour)[0], (*run.colour)[1], (*run.colour)[2]);
                out += std::string("R ") + (run.bold ? "1 " : "0 ") + (run.italic ? "1 " : "0 ") +
                       (run.underline ? "1 " : "0 ") + (run.font ? hex_of(xml_text(*run.font)) : "-") + " " +
                       (size >= 1 ? std::to_string(size) : "-") + " " + colour + " " + hex_of(xml_text(run.text)) + "\n";
            }
        }
    }
    return out + "T " + hex_of(xml_text(document.title)) + "\n";
}

// LibreOffice's RTF import hands back each blank of a run of blanks as a six-per-em space and a blank; the RTF
// itself holds plain blanks, so those pairs are read back as the one blank they were.
std::vector<std::string> undo_blank_runs(std::vector<std::string> lines) {
    constexpr std::string_view kPair = "\u2006 ";
    for (std::string& line : lines) {
        // Searching again from at + 1 resumes just after the blank that was written, so adjacent
        // pairs are each collapsed.
        for (std::size_t at = line.find(kPair); at != std::string::npos; at = line.find(kPair, at + 1)) {
            line.replace(at, kPair.size(), " ");
        }
    }
    return lines;
}

// The first line at which two line lists differ, for a readable failure.
std::string first_difference(const std::vector<std::string>& got, const std::vector<std::string>& want) {
    for (std::size_t i = 0; i < std::max(got.size(), want.size()); ++i) {
        const std::string a = i < got.size() ? got[i] : "<none>";
        const std::string b = i < want.size() ? want[i] : "<none>";
        if (a != b) return "line " + std::to_string(i) + ": got [" + a + "] want [" + b + "] hex got " + tt::hex_of(a) + " want " + tt::hex_of(b);
    }
    return "same";
}

// Runs in two passes: the first writes each file's RTF and DOCX and checks their structure; the
// second converts every output in one LibreOffice run and compares the text read back with the
// recovered stories.
TEST(TextOutputsCorpus, LibreOfficeReadsBackTheRecoveredStories) {
    const std::vector<fs::path> paths = corpus_paths();
    if (paths.empty()) GTEST_SKIP() << "corpus folder not found";
    std::vector<CorpusFile> files;
    for (const fs::path& path : paths) {
        if (auto file = read_corpus_file(path)) files.push_back(std::move(*file));
    }
    if (files.empty()) GTEST_SKIP() << "no corpus file gave stories yet";

    tt::TempDir dir;
    std::vector<fs::path> outputs;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const CorpusFile& file = files[i];
        const std::string_view version = version_name(file.publication.is_2002_or_later);
        const std::string rtf = native_rtf(file.publication, version);
        EXPECT_TRUE(tt::rtf_is_ascii_and_balanced(rtf)) << file.path;
        const DocxDocument document = native_docx_blocks(file.publication, version);
        // Outputs are named by the file's index so the converted text can be found again in the
        // second pass.
        const auto rtf_path = dir.path() / (std::to_string(i) + "_rtf.rtf");
        const auto docx_path = dir.path() / (std::to_string(i) + "_docx.docx");
        tt::write_file(rtf_path, rtf);
        tt::write_file(docx_path, write_docx(document.title, document.blocks));
        outputs.insert(outputs.end(), {rtf_path, docx_path});
        // The readback comparison runs only when the python-docx tool gives a result.
        if (const auto readback = tt::python_docx_readback(docx_path, dir.path())) {
            EXPECT_EQ(readback->output, expected_readback(document)) << file.path;
        }
        // Without unzip or xmllint these checks are skipped silently, not failed.
        if (tt::have_tool("unzip")) {
            const auto tested = tt::run_command("unzip -tq " + tt::shell_quote(docx_path.string()));
            EXPECT_EQ(tested.exit_code, 0) << file.path << "\n" << tested.output;
            if (tt::have_tool("xmllint")) {
                // "[[]" matches a literal "[", because unzip treats square brackets in member
                // names as a wildcard class.
                for (const char* part : {"[[]Content_Types].xml", "_rels/.rels", "docProps/core.xml",
                                         "word/_rels/document.xml.rels", "word/document.xml"}) {
                    const auto checked = tt::run_command("unzip -p " + tt::shell_quote(docx_path.string()) + " " +
                                                         tt::shell_quote(part) + " | xmllint --noout -");
                    EXPECT_EQ(checked.exit_code, 0) << file.path << " " << part << "\n" << checked.output;
                }
            }
        }
    }

    const fs::path text_dir = dir.path() / "text";
    fs::create_directories(text_dir);
    // When LibreOffice is missing, the whole test is skipped, but only after the structural checks
    // above have already run.
    if (!tt::soffice_to_text(outputs, text_dir, dir.path() / "profile")) GTEST_SKIP() << "LibreOffice unavailable";
    for (std::size_t i = 0; i < files.size(); ++i) {
        const CorpusFile& file = files[i];
        const std::string_view version = version_name(file.publication.is_2002_or_later);
        std::size_t characters = 0;
        // Counts bytes of UTF-8 story text for the summary line, not characters.
        for (const Story& story : file.publication.stories) characters += story.text.size();
        std::printf("%-70s %-11s %4zu stories %7zu bytes of text\n", file.path.lexically_relative(TW_CORPUS_DIR).c_str(),
                    file.source.c_str(), file.publication.stories.size(), characters);
        // Only the RTF text needs the blank pairs collapsed; the DOCX text is compared as read.
        const auto rtf_lines = undo_blank_runs(tt::text_lines(tt::read_file(text_dir / (std::to_string(i) + "_rtf.txt"))));
        const auto want_rtf = expected_rtf_lines(file.publication, version);
        EXPECT_EQ(rtf_lines, want_rtf) << file.path << " RTF " << first_difference(rtf_lines, want_rtf);
        const auto docx_lines = tt::text_lines(tt::read_file(text_dir / (std::to_string(i) + "_docx.txt")));
        const auto want_docx = expected_docx_lines(file.publication, version);
        EXPECT_EQ(docx_lines, want_docx) << file.path << " DOCX " << first_difference(docx_lines, want_docx);
    }
}

}  // namespace
}  // namespace tw
