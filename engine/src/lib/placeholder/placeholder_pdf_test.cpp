/*
 * Checks build_placeholder_pdf by turning its bytes into a string and inspecting them: the exact
 * content stream for escaping, WinAnsi encoding and line wrapping, the cross-reference offsets,
 * the stream length, and that every byte is printable ASCII or a line feed. When qpdf or pdftotext
 * is installed, further tests write the file into a fresh temporary directory and run the tool on
 * it. Each such test gets its directory in SetUp and loses it in TearDown.
 */
#include "lib/placeholder/placeholder_pdf.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <unistd.h>

namespace tw {
namespace {

// Copies the bytes into a std::string so the tests can use find, compare and substr on them.
std::string pdf_text(std::string_view line) {
    const std::vector<std::uint8_t> bytes = build_placeholder_pdf(line);
    return {bytes.begin(), bytes.end()};
}

// The bytes between "stream" + line feed and line feed + "endstream".
std::string content_stream(const std::string& pdf) {
    // The 8 skipped after start is the length of " stream\n". Both searches take the first match,
    // and the PDF has only one stream.
    const std::size_t start = pdf.find(" stream\n");
    const std::size_t end = pdf.find("\nendstream");
    // Returns an empty string when either marker is missing or they overlap, so the length passed
    // to substr below can never wrap around.
    if (start == std::string::npos || end == std::string::npos || end < start + 8) return {};
    return pdf.substr(start + 8, end - start - 8);
}

// The name becomes the test's suffix through the lambda at the end of INSTANTIATE_TEST_SUITE_P.
struct ContentCase {
    std::string_view name;
    std::string_view text;
    std::string_view shown;  // the inside of the literal string, before the closing blank
};

class PlaceholderContent : public testing::TestWithParam<ContentCase> {};

// Each case is short enough for one line, so the expected stream is the single-line form without
// "14 TL".
TEST_P(PlaceholderContent, LineIsEncodedForHelveticaWinAnsi) {
    const std::string pdf = pdf_text(GetParam().text);
    EXPECT_EQ(content_stream(pdf), "BT /F1 12 Tf 72 720 Td (" + std::string(GetParam().shown) + " ) Tj ET");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlaceholderContent,
    testing::Values(ContentCase{"Empty", "", ""},
                    ContentCase{"ParenthesesEscaped", "3 page(s)", "3 page\\(s\\)"},
                    ContentCase{"UnbalancedParentheses", ")(", "\\)\\("},
                    ContentCase{"BackslashEscaped", "C:\\in\\a.pub", "C:\\\\in\\\\a.pub"},
                    ContentCase{"EnDashAsWinAnsiOctal", "Microsoft Publisher 2002\u20132019",
                                "Microsoft Publisher 2002\\2262019"},
                    ContentCase{"EmDashAndCurlyQuotes", "\u2014\u201Cq\u201D\u2019", "\\227\\223q\\224\\222"},
                    ContentCase{"EuroAndLatin1", "\u20AC caf\u00E9 \u00FF", "\\200 caf\\351 \\377"},
                    ContentCase{"NoBreakSpaceKept", "a\u00A0b", "a\\240b"},
                    ContentCase{"ControlCharactersDropped", "a\nb\tc\rd\x7F" "e\u0085f", "abcdef"},
                    ContentCase{"OutsideEncodingDropped", "x\u65E5\u672C\U0001F600y\u2028z", "xyz"},
                    ContentCase{"MalformedUtf8Dropped", "a\xFF\xC3" "b", "ab"},
                    ContentCase{"C1CodesOfWinAnsiNotTakenFromRawC1", "\u0096", ""}),
    [](const testing::TestParamInfo<ContentCase>& info) { return std::string(info.param.name); });

// The fields are std::string rather than string_view because the texts and streams are built at
// run time from kW41.
struct WrapCase {
    std::string_view name;
    std::string text;
    std::string stream;
};

class PlaceholderWrap : public testing::TestWithParam<WrapCase> {};

// 41 letters W take 38704 of the 39000 thousandths of an em that fit between the margins.
TEST_P(PlaceholderWrap, LongTextGoesOnInFurtherLines) {
    // Compares the whole stream, so the "14 TL" leading and each "T*" line break are checked along
    // with the text.
    EXPECT_EQ(content_stream(pdf_text(GetParam().text)), GetParam().stream);
}

// 41 W come within 296 thousandths of an em of the line width. A trailing blank still fits, but
// one more letter after it, or a 42nd W, forces a break.
const std::string kW41(41, 'W');

// Joins count copies of piece; a count of zero or less gives an empty string.
std::string repeated(std::string_view piece, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += piece;
    return out;
}

// Breaking at the blank drops it, so the first line ends at the last W. With no blank, only the
// character that overran moves to the next line. The en dash case shows that wrapping works on
// single WinAnsi code bytes before escaping, so \226 and \) are never split. For e-acute, 70 × 556
// = 38920 fits within 39000, but 71 × 556 = 39476 does not, so the 71st goes to a second line.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlaceholderWrap,
    testing::Values(
        WrapCase{"FitsWithTrailingBlank", kW41 + " ", "BT /F1 12 Tf 72 720 Td (" + kW41 + "  ) Tj ET"},
        WrapCase{"BreaksAtTheLastBlank", kW41 + " b",
                 "BT /F1 12 Tf 14 TL 72 720 Td (" + kW41 + ") Tj T* (b ) Tj ET"},
        WrapCase{"LongWordBreaksInside", kW41 + "WW",
                 "BT /F1 12 Tf 14 TL 72 720 Td (" + kW41 + ") Tj T* (WW ) Tj ET"},
        WrapCase{"EscapesStayWhole", kW41 + "\u2013)",
                 "BT /F1 12 Tf 14 TL 72 720 Td (" + kW41 + ") Tj T* (\\226\\) ) Tj ET"},
        // e-acute is 556 thousandths wide, so 70 of them (38920) fill a line; measuring letters beyond ASCII
        // as a whole em wide broke such a line after 39.
        WrapCase{"LettersBeyondAsciiMeasuredByTheirWidth", repeated("\u00E9", 70),
                 "BT /F1 12 Tf 72 720 Td (" + repeated("\\351", 70) + " ) Tj ET"},
        WrapCase{"LettersBeyondAsciiWrapWhenFull", repeated("\u00E9", 71),
                 "BT /F1 12 Tf 14 TL 72 720 Td (" + repeated("\\351", 70) + ") Tj T* (\\351 ) Tj ET"}),
    [](const testing::TestParamInfo<WrapCase>& info) { return std::string(info.param.name); });

// Reads the cross-reference table as a viewer would and checks that every entry lands on its object.
TEST(PlaceholderPdf, CrossReferenceOffsetsPointAtTheirObjects) {
    // The text contains parentheses, so the escapes also take part in the byte offsets being
    // checked.
    const std::string pdf = pdf_text("Tarnwick synthetic bundle - PUB v9 - 2 page(s) - 3 text frame(s) - 0 shape(s)");
    ASSERT_TRUE(pdf.starts_with("%PDF-1.4\n"));
    ASSERT_TRUE(pdf.ends_with("\n%%EOF\n"));

    // Uses the last "startxref", as a viewer reading from the end would. The 10 skipped is the
    // length of "startxref\n", and stoul stops at the following line feed.
    const std::size_t startxref = pdf.rfind("startxref\n");
    ASSERT_NE(startxref, std::string::npos);
    const std::size_t xref = std::stoul(pdf.substr(startxref + 10));
    // "xref\n0 6\n" is 9 bytes. Six entries means the free object 0 plus objects 1 to 5.
    ASSERT_EQ(pdf.compare(xref, 9, "xref\n0 6\n"), 0);
    // entry starts at the 20-byte free entry for object 0. Each pass of the loop steps 20 bytes to
    // the next object's entry.
    std::size_t entry = xref + 9;
    EXPECT_EQ(pdf.substr(entry, 20), "0000000000 65535 f \n");
    for (int object = 1; object <= 5; ++object) {
        entry += 20;
        const std::string line = pdf.substr(entry, 20);
        // Everything after the ten offset digits must read as generation zero, in use, with the
        // blank-and-line-feed end of line.
        ASSERT_EQ(line.substr(10), " 00000 n \n") << "entry " << object;
        const std::size_t offset = std::stoul(line.substr(0, 10));
        // "N 0 obj " is 8 bytes for the single-digit object numbers 1 to 5.
        EXPECT_EQ(pdf.compare(offset, 8, std::to_string(object) + " 0 obj "), 0) << "object " << object;
    }
    // After the fifth entry, the trailer must follow at once. "trailer << /Size " is 17 bytes.
    EXPECT_EQ(pdf.compare(entry + 20, 17, "trailer << /Size "), 0);
    EXPECT_NE(pdf.find("trailer << /Size 6 /Root 1 0 R >>\n"), std::string::npos);
    EXPECT_NE(pdf.find("/BaseFont /Helvetica /Encoding /WinAnsiEncoding"), std::string::npos);
    EXPECT_NE(pdf.find("/Resources << /Font << /F1 5 0 R >> >>"), std::string::npos);
    EXPECT_NE(pdf.find("/MediaBox [0 0 612 792]"), std::string::npos);
}

// The CJK text encodes to nothing, so its stream equals the empty one. The mixed text checks that
// escapes are counted as the bytes written, not as the characters given.
TEST(PlaceholderPdf, StreamLengthCountsTheContentBytes) {
    for (std::string_view text : {"", "x", "2002\u20132019 (a) \\ b", "\u65E5\u672C"}) {
        const std::string pdf = pdf_text(text);
        const std::string content = content_stream(pdf);
        EXPECT_NE(pdf.find("/Length " + std::to_string(content.size()) + " >> stream\n"), std::string::npos) << text;
    }
    // The empty text gives "BT /F1 12 Tf 72 720 Td ( ) Tj ET", which is 32 bytes.
    EXPECT_NE(pdf_text("").find("/Length 32 >>"), std::string::npos);
}

// Mixes Latin-1, an en dash, the euro sign, an emoji, a control byte and an invalid byte. Every
// byte of the whole file, not just the stream, must be a line feed or printable ASCII, so
// non-ASCII codes can appear only as octal escapes.
TEST(PlaceholderPdf, ContentIsPlainAsciiWhateverTheText) {
    const std::string pdf = pdf_text("\u00E9\u2013\u20AC\U0001F600\x01\xFF");
    for (char c : pdf) {
        const auto byte = static_cast<unsigned char>(c);
        EXPECT_TRUE(byte == '\n' || (byte >= 0x20 && byte <= 0x7E)) << static_cast<int>(byte);
    }
}

// The independent checkers, when installed.
class PlaceholderWithTools : public testing::Test {
protected:
    // Asks the shell through `command -v` and treats a zero status from std::system as the tool
    // being present.
    static bool have(const char* tool) {
        const std::string probe = std::string("command -v ") + tool + " >/dev/null 2>&1";
        return std::system(probe.c_str()) == 0;
    }
    void SetUp() override {
        // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array, and it is
        // read into dir_ only after the call succeeds.
        char pattern[] = "/tmp/tw_placeholder_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        // The error_code overload keeps a failed removal from throwing out of TearDown.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::filesystem::path write_pdf(std::string_view text) {
        const std::vector<std::uint8_t> bytes = build_placeholder_pdf(text);
        // Every call writes the same file name, so each text in a loop replaces the file checked
        // before it.
        const std::filesystem::path path = dir_ / "placeholder.pdf";
        // The temporary ofstream is destroyed at the end of this statement, which flushes and
        // closes the file before its path is returned.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    // Runs a shell command; returns its exit status and everything it printed.
    static std::pair<int, std::string> run(const std::string& command) {
        std::string output;
        // popen reads only standard output, so standard error is redirected into it so that tool
        // messages land in output.
        FILE* pipe = popen((command + " 2>&1").c_str(), "r");
        if (pipe == nullptr) return {-1, output};
        char buffer[512];
        std::size_t n = 0;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
        const int status = pclose(pipe);
        // A tool killed by a signal reports -1, the same as a failed popen, so any test expecting
        // status 0 fails.
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
    }
    std::filesystem::path dir_;
};

// Long enough to wrap over several lines. It includes an en dash and parentheses, so both wrapping
// and escaping show up in the tool tests.
constexpr std::string_view kNativeLine =
    "Tarnwick native recovery - Microsoft Publisher 2002\u20132019 - no page of this document could be "
    "reconstructed - 4 page chunk(s) in the layout directory (internal structures, not a page count) - "
    "2 text stor(ies) - 0 image(s)";

TEST_F(PlaceholderWithTools, QpdfFindsNoDamage) {
    if (!have("qpdf")) GTEST_SKIP() << "qpdf is not installed";
    // The three texts cover no text at all, a multi-line stream, and backslashes, unbalanced
    // parentheses and a non-ASCII letter.
    for (std::string_view text : {std::string_view(""), kNativeLine, std::string_view("\\ ( ) \\\\ (( \u00E9")}) {
        const std::filesystem::path pdf = write_pdf(text);
        const auto [status, output] = run("qpdf --check '" + pdf.string() + "'");
        EXPECT_EQ(status, 0) << output;
        // A zero exit status alone is not enough: warnings are also rejected, and qpdf's
        // clean-check message must appear.
        EXPECT_EQ(output.find("WARNING"), std::string::npos) << output;
        EXPECT_NE(output.find("No syntax or stream encoding errors"), std::string::npos) << output;
    }
}

// Every word of the long native summary line lands inside the page's margins, in order.
TEST_F(PlaceholderWithTools, PdftotextFindsEveryWordWithinTheMargins) {
    if (!have("pdftotext")) GTEST_SKIP() << "pdftotext is not installed";
    const std::filesystem::path pdf = write_pdf(kNativeLine);
    // -bbox prints one word element with its box per line, and "-" sends the result to standard
    // output.
    const auto [status, output] = run("pdftotext -enc UTF-8 -bbox '" + pdf.string() + "' -");
    ASSERT_EQ(status, 0) << output;
    // Lines of the form <word xMin="72.000000" yMin="..." xMax="..." yMax="...">text</word>.
    const auto attribute = [](const std::string& line, std::string_view name) {
        const std::size_t at = line.find(std::string(name) + "=\"");
        return at == std::string::npos ? -1.0 : std::stod(line.substr(at + name.size() + 2));
    };
    std::string words;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        // Lines with no complete word element are skipped. When "<word " is missing, find from
        // npos also gives npos.
        const std::size_t open = line.find("<word ");
        const std::size_t text = line.find('>', open);
        const std::size_t close = line.find("</word>");
        if (open == std::string::npos || text == std::string::npos || close == std::string::npos) continue;
        const std::string word = line.substr(text + 1, close - text - 1);
        // The page is 612 points wide, so the text must stay between 72 and 540, with half a point
        // of slack.
        EXPECT_GE(attribute(line, "xMin"), 71.5) << word;
        EXPECT_LE(attribute(line, "xMax"), 540.5) << word;
        // Rejoins the words with single blanks. Equality with kNativeLine then shows that no word
        // was lost, split or reordered by wrapping, including the one with the en dash.
        if (!words.empty()) words += ' ';
        words += word;
    }
    std::string expected(kNativeLine);
    EXPECT_EQ(words, expected);
}

TEST_F(PlaceholderWithTools, PdftotextReadsTheLineBack) {
    if (!have("pdftotext")) GTEST_SKIP() << "pdftotext is not installed";
    // Adds a Latin-1 letter, a backslash path and curly quotes, so every escape and encoding path
    // is read back through a real text extractor.
    const std::string line = std::string(kNativeLine) + " caf\u00E9 C:\\in\\a.pub \u201Cq\u201D";
    const std::filesystem::path pdf = write_pdf(line);
    // -raw keeps the content stream's order of text.
    const auto [status, output] = run("pdftotext -enc UTF-8 -raw '" + pdf.string() + "' -");
    ASSERT_EQ(status, 0) << output;
    // pdftotext may break a long line where it overruns the page; join its lines again.
    std::string joined;
    // Drops the page's form feed and turns line breaks into blanks, so the checks below can use
    // find across wrapped lines.
    for (char c : output) {
        if (c == '\f') continue;
        joined.push_back(c == '\n' ? ' ' : c);
    }
    EXPECT_NE(joined.find("2002\u20132019"), std::string::npos) << joined;
    EXPECT_NE(joined.find("page chunk(s)"), std::string::npos) << joined;
    EXPECT_NE(joined.find("caf\u00E9 C:\\in\\a.pub \u201Cq\u201D"), std::string::npos) << joined;
}

}  // namespace
}  // namespace tw
