#pragma once
// Test-only helpers for checking written documents with independent tools (unzip, xmllint, python-docx,
// LibreOffice) and for reading back a stored ZIP. Header-only, so no library carries them.

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace tw::test_tools {

struct CommandResult {
    int exit_code = -1;
    std::string output;  // standard output and standard error together
};

inline CommandResult run_command(const std::string& command) {
    CommandResult result;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return result;
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, got);
    const int status = ::pclose(pipe);
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

inline bool have_tool(const std::string& name) {
    return run_command("command -v " + name + " >/dev/null").exit_code == 0;
}

// The system Python with python-docx, when it is installed.
inline std::optional<std::string> python_with_docx() {
    for (const char* python : {"/usr/bin/python3", "python3"}) {
        if (run_command(std::string(python) + " -c 'import docx'").exit_code == 0) return std::string(python);
    }
    return std::nullopt;
}

inline std::string shell_quote(const std::string& text) {
    std::string out = "'";
    for (const char c : text) {
        if (c == '\'') out += "'\\''";
        else out.push_back(c);
    }
    return out + "'";
}

// A fresh folder under the system temporary folder, removed with everything in it when the object goes.
class TempDir {
public:
    TempDir() {
        static std::atomic<int> counter{0};
        path_ = std::filesystem::temp_directory_path() /
                ("tw-text-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline void write_file(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    write_file(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Converts every listed file with LibreOffice in one run (it is slow to start) to UTF-8 text with LF line ends,
// into out_dir; each file's text lands in out_dir/<stem>.txt. Uses a private profile so that it neither needs
// nor touches the user's. Returns false when LibreOffice is missing or fails.
inline bool soffice_to_text(const std::vector<std::filesystem::path>& files, const std::filesystem::path& out_dir,
                            const std::filesystem::path& profile_dir) {
    if (!have_tool("soffice")) return false;
    std::string command = "soffice -env:UserInstallation=file://" + profile_dir.string() +
                          " --headless --convert-to " + shell_quote("txt:Text (encoded):UTF8,LF") + " --outdir " +
                          shell_quote(out_dir.string());
    for (const auto& file : files) command += " " + shell_quote(file.string());
    return run_command(command).exit_code == 0;
}

// Splits converted text into its lines (paragraphs), dropping a leading byte-order mark and the final line end.
inline std::vector<std::string> text_lines(std::string text) {
    if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

// A python-docx reading of a .docx: one line per paragraph, "P <alignment>" (its justification value, with
// start and end read as left and right), then one line per run,
// "R <bold> <italic> <underline> <font> <size> <colour> <text>", where flags are 0 or 1, absent values "-",
// the size in half-points, and the font and text as hex of their UTF-8 bytes (so blanks, tabs and line breaks
// survive); a last line "T <title>", the title in hex.
inline constexpr std::string_view kDocxReadbackScript = R"PY(
import sys, docx
names = {"left": "left", "start": "left", "center": "center", "right": "right", "end": "right", "both": "both"}
d = docx.Document(sys.argv[1])
out = []
for p in d.paragraphs:
    jc = p._p.xpath("./w:pPr/w:jc/@w:val")
    out.append("P " + (names.get(jc[0], jc[0]) if jc else "-"))
    for r in p.runs:
        f = r.font
        size = str(int(round(f.size.pt * 2))) if f.size is not None else "-"
        colour = str(f.color.rgb) if f.color is not None and f.color.type is not None else "-"
        flag = lambda v: "1" if v else "0"
        out.append(" ".join(["R", flag(r.bold), flag(r.italic), flag(r.underline),
                             (f.name or "").encode("utf-8").hex() or "-", size, colour,
                             r.text.encode("utf-8").hex() or "-"]))
title = d.core_properties.title or ""
out.append("T " + (title.encode("utf-8").hex() or "-"))
sys.stdout.write("\n".join(out) + "\n")
)PY";

inline std::string hex_of(std::string_view text) {
    constexpr std::string_view kDigits = "0123456789abcdef";
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        out.push_back(kDigits[byte >> 4]);
        out.push_back(kDigits[byte & 0xF]);
    }
    return out.empty() ? "-" : out;
}

// Runs the readback script on a .docx; nothing when python-docx is missing, the output otherwise.
inline std::optional<CommandResult> python_docx_readback(const std::filesystem::path& docx_path,
                                                         const std::filesystem::path& work_dir) {
    const auto python = python_with_docx();
    if (!python) return std::nullopt;
    const auto script = work_dir / "readback.py";
    write_file(script, kDocxReadbackScript);
    return run_command(*python + " " + shell_quote(script.string()) + " " + shell_quote(docx_path.string()));
}

inline std::string from_hex(std::string_view hex) {
    std::string out;
    if (hex == "-") return out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        out.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    }
    return out;
}

struct ReadRun {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    std::string font;    // empty when absent
    std::string size;    // half-points, "-" when absent
    std::string colour;  // RRGGBB, "-" when absent
    std::string text;
};

struct ReadParagraph {
    std::string alignment;  // "-" when absent
    std::vector<ReadRun> runs;

    std::string text() const {
        std::string all;
        for (const ReadRun& run : runs) all += run.text;
        return all;
    }
};

// The paragraphs of a readback output.
inline std::vector<ReadParagraph> parse_readback(const std::string& output) {
    std::vector<ReadParagraph> paragraphs;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string kind;
        fields >> kind;
        if (kind == "P") {
            paragraphs.emplace_back();
            fields >> paragraphs.back().alignment;
        } else if (kind == "R" && !paragraphs.empty()) {
            ReadRun run;
            std::string bold, italic, underline, font, text;
            fields >> bold >> italic >> underline >> font >> run.size >> run.colour >> text;
            run.bold = bold == "1";
            run.italic = italic == "1";
            run.underline = underline == "1";
            run.font = from_hex(font);
            run.text = from_hex(text);
            paragraphs.back().runs.push_back(std::move(run));
        }
    }
    return paragraphs;
}

// True when the RTF is pure ASCII and its braces, less the escaped ones, pair up.
inline ::testing::AssertionResult rtf_is_ascii_and_balanced(std::string_view rtf) {
    long depth = 0;
    for (std::size_t i = 0; i < rtf.size(); ++i) {
        const auto byte = static_cast<unsigned char>(rtf[i]);
        if (byte >= 0x80) return ::testing::AssertionFailure() << "non-ASCII byte at " << i;
        if (rtf[i] == '\\') {
            ++i;  // an escaped character or the first letter of a control word
        } else if (rtf[i] == '{') {
            ++depth;
        } else if (rtf[i] == '}') {
            if (--depth < 0) return ::testing::AssertionFailure() << "unopened brace at " << i;
        }
    }
    if (depth != 0) return ::testing::AssertionFailure() << depth << " group(s) left open";
    return ::testing::AssertionSuccess();
}

}  // namespace tw::test_tools
