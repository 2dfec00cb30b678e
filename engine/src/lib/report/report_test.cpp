/*
 * Tests the JSON report against a golden file and against fixed expectations of its layout. These
 * cover line counts and separators for one to three entries, zero versus null, full-width
 * integers, replacement of ill-formed UTF-8 in paths, and every escape rule of json_escape. The
 * three_entries fixture supplies one entry per FileStatus together with the awkward characters.
 * The line helpers are tested directly because render_report builds every line from them.
 */
#include "lib/report/report.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace tw {
namespace {

// Binary mode keeps line ends exactly as stored, so the comparison is byte for byte. A missing
// file yields an empty string, which the golden test rejects before comparing.
std::string read_golden(std::string_view name) {
    std::ifstream file(std::string(TW_TEST_DATA_DIR) + "/" + std::string(name), std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Splits on line feeds only and drops any text after the last one; a report always ends with a
// line feed, so nothing is lost.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

// Fixed digest texts used for the before and after fields; the golden file holds them verbatim.
constexpr std::string_view kDigestA = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";
constexpr std::string_view kDigestEmpty = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

// One entry of each status, with the texts a run writes for it, a folder name with backslashes and
// quotation marks, control characters in an error, and absent digests.
std::vector<FileReport> three_entries() {
    // Backslashes and quotation marks in the folder name exercise the escapes in source_path and
    // in the top-level input field.
    const std::string folder = "C:\\Users\\ann\\Old \"pubs\"";
    FileReport recovered;
    recovered.source_path = folder + "\\flyer.pub";
    recovered.status = FileStatus::Recovered;
    recovered.format = "synthetic Tarnwick fixture (declared format v9)";
    recovered.pub_version = 9;
    recovered.pages_recovered = 2;
    recovered.text_frames_recovered = 3;
    recovered.export_paths = {"/tmp/out/exports/flyer.pdf", "/tmp/out/exports/flyer (2).rtf"};
    recovered.integrity_notes = {"Synthetic Publisher v9 fixture recognized (Publisher 2000\u20132019 window).",
                                 "Original source file was opened read-only and not rewritten."};
    recovered.limitations = {"Scope is Publisher 2000\u20132019 (format v6\u201319); Publisher 98 and earlier are "
                             "reported as out of scope, not converted."};
    recovered.source_sha256_before = std::string(kDigestA);
    recovered.source_sha256_after = std::string(kDigestA);

    FileReport failed;
    failed.source_path = folder + "\\broken.pub";
    failed.status = FileStatus::Failed;
    failed.integrity_notes = {"Malformed or hostile input was rejected without panic.",
                              "Original source file was opened read-only."};
    failed.limitations = {"No recovery attempted after validation failure."};
    failed.source_modified = true;
    failed.error = folder + "\\broken.pub: Access is denied.\r\n\t(os error 5) \x1B\x7F\u0085 / \u00A0";

    FileReport unsupported;
    unsupported.source_path = "notes.txt";
    unsupported.status = FileStatus::Unsupported;
    unsupported.integrity_notes = {"No export was written.", "Original source file was opened read-only."};
    unsupported.limitations = {"No conversion was attempted: this file's format variant is outside the supported "
                               "scope (see error)."};
    // Only the before digest is set, so source_sha256_after is written as null.
    unsupported.source_sha256_before = std::string(kDigestEmpty);
    unsupported.error = "notes.txt is not a .pub file";
    return {recovered, failed, unsupported};
}

TEST(RenderReport, MatchesTheGoldenFileByteForByte) {
    const std::string golden = read_golden("three_entries.json");
    ASSERT_FALSE(golden.empty()) << "golden file missing";
    // The same folder is passed as input, and the time is fixed so the output is reproducible.
    EXPECT_EQ(render_report("C:\\Users\\ann\\Old \"pubs\"", "/tmp/out/exports", 1718000000, three_entries()), golden);
}

// With no entries the output is the nine outer lines, and the files array opens and closes on
// separate lines.
TEST(RenderReport, EmptyRunIsNineLines) {
    const std::string text = render_report("in", "out", 0, {});
    EXPECT_EQ(text,
              "{\n"
              "  \"tool\": \"Tarnwick\",\n"
              "  \"version\": \"1.0.9\",\n"
              "  \"input\": \"in\",\n"
              "  \"export_dir\": \"out\",\n"
              "  \"generated_unix_seconds\": 0,\n"
              "  \"files\": [\n"
              "  ]\n"
              "}\n");
}

// The closing line of each entry carries a comma unless the entry is the last.
TEST(RenderReport, EntrySeparatorsDependOnPosition) {
    for (std::size_t count : {1u, 2u, 3u}) {
        // Default-constructed reports have status Failed and every optional unset, so each entry
        // uses the 16-line form with nulls.
        std::vector<FileReport> files(count);
        const std::vector<std::string> lines = lines_of(render_report("in", "out", 5, files));
        std::vector<std::string> closings;
        for (const auto& line : lines) {
            if (line.starts_with("    }")) closings.push_back(line);
        }
        ASSERT_EQ(closings.size(), count);
        for (std::size_t i = 0; i + 1 < count; ++i) EXPECT_EQ(closings[i], "    },");
        EXPECT_EQ(closings.back(), "    }");
        // 9 outer lines plus 16 per entry; for example, 3 entries give 57.
        EXPECT_EQ(lines.size(), 9 + 16 * count);
        EXPECT_EQ(lines[lines.size() - 2], "  ]");
        EXPECT_EQ(lines.back(), "}");
    }
}

// Zero is a number, not an absent value; the largest values are written in full.
TEST(RenderReport, NumbersAreDecimalAndZeroIsNotNull) {
    FileReport file;
    // Zero set explicitly must print as 0, not null.
    file.pub_version = 0;
    file.pages_recovered = 0;
    const std::string zeros = render_report("in", "out", 0, {file});
    EXPECT_NE(zeros.find("      \"pub_version\": 0,\n      \"pages_recovered\": 0,\n"), std::string::npos);

    // The largest uint32 and uint64 values have 10 and 20 digits, and every digit must appear.
    file.pub_version = 4294967295u;
    file.pages_recovered = 18446744073709551615u;
    file.text_frames_recovered = 18446744073709551615u;
    file.images_recovered = 10;
    const std::string large = render_report("in", "out", 18446744073709551615u, {file});
    EXPECT_NE(large.find("\"generated_unix_seconds\": 18446744073709551615,\n"), std::string::npos);
    EXPECT_NE(large.find("\"pub_version\": 4294967295,\n"), std::string::npos);
    EXPECT_NE(large.find("\"pages_recovered\": 18446744073709551615,\n"), std::string::npos);
    EXPECT_NE(large.find("\"text_frames_recovered\": 18446744073709551615,\n"), std::string::npos);
    EXPECT_NE(large.find("\"images_recovered\": 10,\n"), std::string::npos);
}

TEST(RenderReport, PathsThatAreNotUtf8AreWrittenWithReplacementCharacters) {
    FileReport file;
    // \xFF and \xFE never occur in valid UTF-8, and \xC3 with nothing after it is a truncated
    // sequence; each becomes one U+FFFD.
    file.source_path = "/in/\xFF.pub";
    file.export_paths = {"/out/a\xC3.pdf"};
    const std::string text = render_report("/in/\xFE", "/out", 0, {file});
    EXPECT_NE(text.find("\"input\": \"/in/\uFFFD\",\n"), std::string::npos);
    EXPECT_NE(text.find("\"source_path\": \"/in/\uFFFD.pub\",\n"), std::string::npos);
    EXPECT_NE(text.find("\"export_paths\": [\"/out/a\uFFFD.pdf\"],\n"), std::string::npos);
}

struct EscapeCase {
    std::string_view name;
    std::string_view text;
    std::string_view escaped;
};

class JsonEscape : public testing::TestWithParam<EscapeCase> {};

TEST_P(JsonEscape, WritesTheTextForTheInsideOfAString) {
    EXPECT_EQ(json_escape(GetParam().text), GetParam().escaped);
}

// NulAndOtherC0 gives an explicit length because the leading NUL would end a C string.
// MalformedUtf8 splits its literal so that \xFF does not take the following b, itself a hex digit,
// into the escape. The truncated \xE2\x80 there becomes a single U+FFFD. UnescapedAbove checks
// that U+00A0, U+2028 and an astral character pass through as UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Cases, JsonEscape,
    testing::Values(EscapeCase{"Plain", "abc", "abc"},
                    EscapeCase{"QuoteAndBackslash", "say \"C:\\in\"", "say \\\"C:\\\\in\\\""},
                    EscapeCase{"ShortEscapes", "a\tb\nc\rd", "a\\tb\\nc\\rd"},
                    EscapeCase{"NulAndOtherC0", std::string_view("\0\x08\x0C\x1B\x1F", 5),
                               "\\u0000\\u0008\\u000c\\u001b\\u001f"},
                    EscapeCase{"DeleteAndC1", "\x7F\u0080\u0085\u009F", "\\u007f\\u0080\\u0085\\u009f"},
                    EscapeCase{"UnescapedAbove", "/ \u00A0\u2028\u2013\U0001F600", "/ \u00A0\u2028\u2013\U0001F600"},
                    EscapeCase{"MalformedUtf8", "a\xFF" "b\xE2\x80", "a\uFFFD" "b\uFFFD"},
                    EscapeCase{"Empty", "", ""}),
    [](const testing::TestParamInfo<EscapeCase>& info) { return std::string(info.param.name); });

// Level 3 gives six blanks and level 1 two. The optional-string helper uses the fixed six-blank
// indent and writes a comma only when asked. The array helper writes no line end, so both arrays
// join the previous line and each other.
TEST(JsonHelpers, LineFormsOfTheLayout) {
    std::string out;
    write_json_field(out, 3, "status", "failed");
    write_json_field(out, 1, "tool", "a\"b");
    write_json_optional_string(out, "format", std::nullopt, true);
    write_json_optional_string(out, "error", std::string("x"), false);
    write_json_string_array(out, {});
    write_json_string_array(out, {"a", "b\\"});
    EXPECT_EQ(out,
              "      \"status\": \"failed\",\n"
              "  \"tool\": \"a\\\"b\",\n"
              "      \"format\": null,\n"
              "      \"error\": \"x\"\n"
              "[]"
              "[\"a\", \"b\\\\\"]");
}

}  // namespace
}  // namespace tw
