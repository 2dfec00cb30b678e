/*
 * Checks PDFs by running command-line tools through the shell and reading their text output. run()
 * captures each tool's exit code and its output, with standard error merged in. The public
 * functions parse that output into page boxes, words, image rows or a rendered raster, and return
 * an error string from failed() when a tool fails. structural_problems() joins the qpdf check, a
 * mutool render and the pdfinfo page count, and an empty result means every check passed.
 * ScratchFolder gives render_page a temporary directory that is removed when the folder goes out
 * of scope.
 */
#include "testsupport/pdf_check/pdf_check.h"

#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>
#include <utility>

namespace tw::pdf_check {

namespace {

// Every tool that the checks below call; tools_missing() reports whichever of them the shell
// cannot find.
constexpr std::array<const char*, 6> kTools = {"qpdf", "pdfinfo", "pdftotext", "pdfimages", "pdftoppm", "mutool"};

struct ToolRun {
    int status = -1;
    std::string output;  // standard output, then standard error
};

std::string quoted(const std::filesystem::path& path) {
    std::string text = "'";
    for (char c : path.string()) {
        // Wraps the path in single quotes for the shell. A quote inside ends the quoted part, adds
        // an escaped quote and reopens, so a'b becomes 'a'\''b'.
        if (c == '\'') {
            text += "'\\''";
        } else {
            text.push_back(c);
        }
    }
    return text + "'";
}

ToolRun run(const std::string& command) {
    ToolRun result;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return result;
    std::array<char, 4096> buffer{};
    std::size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) result.output.append(buffer.data(), n);
    const int status = pclose(pipe);
    // Only a normal exit reports its code; a process ended by a signal gives -1.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string failed(const std::string& command, const ToolRun& result) {
    return command + " exited with " + std::to_string(result.status) + ":\n" + result.output;
}

std::expected<Raster, std::string> read_png(const std::filesystem::path& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
        return std::unexpected("libpng cannot read " + path.string() + ": " + image.message);
    }
    // Set after the header is read, so the finish step converts any PNG to 8-bit RGB, three bytes
    // per pixel. PNG_IMAGE_SIZE then sizes the buffer for that format.
    image.format = PNG_FORMAT_RGB;
    Raster raster;
    raster.width = image.width;
    raster.height = image.height;
    raster.rgb.resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, raster.rgb.data(), 0, nullptr) == 0) {
        // The message is copied before png_image_free, so the error text doesn't depend on the
        // freed image.
        const std::string message = image.message;
        png_image_free(&image);
        return std::unexpected("libpng cannot decode " + path.string() + ": " + message);
    }
    return raster;
}

}  // namespace

ScratchFolder::ScratchFolder() {
    char pattern[] = "/tmp/tw_pdf_check_XXXXXX";
    // mkdtemp fills in the X's in place. If it fails, path_ stays empty, and render_page checks
    // for that before using the folder.
    if (mkdtemp(pattern) != nullptr) path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path ScratchFolder::write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
    const std::filesystem::path file = path_ / name;
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return file;
}

std::string tools_missing() {
    std::string missing;
    for (const char* tool : kTools) {
        // command -v exits 0 when the shell finds the tool. The names not found come back
        // separated by spaces, and an empty string means all six are there.
        if (run(std::string("command -v ") + tool).status == 0) continue;
        if (!missing.empty()) missing.push_back(' ');
        missing += tool;
    }
    return missing;
}

std::string qpdf_problems(const std::filesystem::path& pdf) {
    const std::string command = "qpdf --check " + quoted(pdf);
    const ToolRun result = run(command);
    // Any of three things fails the check: a nonzero exit, a WARNING anywhere in the output, or no
    // success line from qpdf.
    if (result.status != 0 || result.output.find("WARNING") != std::string::npos ||
        result.output.find("No syntax or stream encoding errors") == std::string::npos) {
        return failed(command, result);
    }
    return {};
}

std::string mutool_problems(const std::filesystem::path& pdf) {
    // Rendering every page decodes every content stream and every image drawn.
    const std::string command = "mutool draw -q -r 24 -F pnm -o /dev/null " + quoted(pdf);
    const ToolRun result = run(command);
    // Debian's build says this of itself whatever the file; it is no finding about the PDF.
    constexpr std::string_view kBuildNotice = "warning: ICC support is not available";
    std::string said;
    std::istringstream lines(result.output);
    for (std::string line; std::getline(lines, line);) {
        // Only lines exactly equal to the notice are dropped. Any other line with a lowercase
        // error or warning fails the file, and the report still shows the unfiltered output.
        if (line != kBuildNotice) said += line + "\n";
    }
    if (result.status != 0 || said.find("error") != std::string::npos || said.find("warning") != std::string::npos) {
        return failed(command, result);
    }
    return {};
}

std::string structural_problems(const std::filesystem::path& pdf, std::size_t expected_pages) {
    std::string problems = qpdf_problems(pdf);
    problems += mutool_problems(pdf);
    const auto boxes = page_boxes(pdf);
    if (!boxes) {
        problems += boxes.error();
    } else if (boxes->size() != expected_pages) {
        problems += "pdfinfo counts " + std::to_string(boxes->size()) + " page(s), expected " +
                    std::to_string(expected_pages) + "\n";
    }
    return problems;
}

std::expected<std::vector<PageBox>, std::string> page_boxes(const std::filesystem::path& pdf) {
    // A last page of 1000000 lets one call list the boxes of every page.
    const std::string command = "pdfinfo -box -f 1 -l 1000000 " + quoted(pdf);
    const ToolRun result = run(command);
    if (result.status != 0) return std::unexpected(failed(command, result));
    // "Pages:           2", then one "Page    1 MediaBox:     0.00     0.00   612.00   792.00" per page.
    std::vector<PageBox> boxes;
    std::size_t pages = 0;
    std::istringstream lines(result.output);
    for (std::string line; std::getline(lines, line);) {
        // The Pages: line gives the count to check against. It is skipped below because it doesn't
        // start with "Page " followed by a space.
        if (line.starts_with("Pages:")) pages = std::stoul(line.substr(6));
        const std::size_t at = line.find("MediaBox:");
        if (!line.starts_with("Page ") || at == std::string::npos) continue;
        std::istringstream numbers(line.substr(at + 9));
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        if (!(numbers >> x0 >> y0 >> x1 >> y1)) return std::unexpected("unreadable line from pdfinfo: " + line);
        // Width and height come from the box corners, so 0 0 612 792 gives 612 by 792.
        boxes.push_back({x1 - x0, y1 - y0});
    }
    // A mismatch, such as a missing Pages: line leaving the count at 0 while boxes were read,
    // returns an error rather than a partial list.
    if (boxes.size() != pages) {
        return std::unexpected("pdfinfo lists " + std::to_string(boxes.size()) + " media boxes for " +
                               std::to_string(pages) + " pages:\n" + result.output);
    }
    return boxes;
}

namespace {

// What pdftotext prints for one page, in the given mode ("-raw", "-bbox").
std::expected<std::string, std::string> pdftotext_page(const std::filesystem::path& pdf, int page,
                                                       std::string_view mode) {
    const std::string number = std::to_string(page);
    // The same page goes to -f and -l, and the final - sends the text to standard output, where
    // run() collects it.
    const std::string command = "pdftotext -q -enc UTF-8 " + std::string(mode) + " -f " + number + " -l " + number +
                                " " + quoted(pdf) + " -";
    const ToolRun result = run(command);
    if (result.status != 0) return std::unexpected(failed(command, result));
    return result.output;
}

}  // namespace

std::expected<std::string, std::string> page_text(const std::filesystem::path& pdf, int page) {
    return pdftotext_page(pdf, page, "-raw");
}

namespace {

// The value of name="..." in a line of pdftotext's HTML.
double attribute(const std::string& line, const std::string& name) {
    const std::size_t at = line.find(" " + name + "=\"");
    // Skips the space, the name and =" (name.size() + 3 characters), then lets stod stop at the
    // closing quote, so xMin="72.000000" gives 72. A missing attribute gives 0.
    return at == std::string::npos ? 0 : std::stod(line.substr(at + name.size() + 3));
}

// pdftotext writes the five characters of HTML that need it as entities.
std::string unescape_html(const std::string& text) {
    static const std::array<std::pair<std::string_view, char>, 5> kEntities = {
        {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}}};
    std::string out;
    // One left-to-right pass, so a replaced character is never read again: &amp;lt; becomes &lt;,
    // not <.
    for (std::size_t i = 0; i < text.size();) {
        bool replaced = false;
        for (const auto& [entity, c] : kEntities) {
            if (text.compare(i, entity.size(), entity) == 0) {
                out.push_back(c);
                i += entity.size();
                replaced = true;
                break;
            }
        }
        if (!replaced) out.push_back(text[i++]);
    }
    return out;
}

}  // namespace

std::expected<std::vector<Word>, std::string> page_words(const std::filesystem::path& pdf, int page) {
    const auto html = pdftotext_page(pdf, page, "-bbox");
    if (!html) return std::unexpected(html.error());
    // <word xMin="72.000000" yMin="708.000000" xMax="95.000000" yMax="720.000000">text</word>
    std::vector<Word> words;
    std::istringstream lines(*html);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t open = line.find("<word ");
        const std::size_t text = line.find('>', open);
        const std::size_t close = line.rfind("</word>");
        if (open == std::string::npos || text == std::string::npos || close == std::string::npos) continue;
        // The word's text is whatever lies between the first > after <word and the last </word> on
        // the line.
        words.push_back({unescape_html(line.substr(text + 1, close - text - 1)), attribute(line, "xMin"),
                         attribute(line, "yMin"), attribute(line, "xMax"), attribute(line, "yMax")});
    }
    return words;
}

std::expected<std::vector<ImageRow>, std::string> list_images(const std::filesystem::path& pdf) {
    const std::string command = "pdfimages -list " + quoted(pdf);
    const ToolRun result = run(command);
    if (result.status != 0) return std::unexpected(failed(command, result));
    // page num type width height color comp bpc enc interp object ID x-ppi y-ppi size ratio
    std::vector<ImageRow> rows;
    std::istringstream lines(result.output);
    std::string line;
    std::getline(lines, line);  // column names
    std::getline(lines, line);  // rule
    // Each row must yield the first eleven columns. num, comp and interp are read only to reach
    // the later columns, and everything after the object number is ignored.
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        ImageRow row;
        int number = 0;
        int components = 0;
        std::string interpolate;
        if (!(fields >> row.page >> number >> row.type >> row.width >> row.height >> row.colour >> components >>
              row.bits >> row.encoding >> interpolate >> row.object)) {
            return std::unexpected("unreadable line from pdfimages: " + line);
        }
        rows.push_back(row);
    }
    return rows;
}

std::expected<Raster, std::string> render_page(const std::filesystem::path& pdf, int page, int dpi) {
    // The folder lives until this function returns, so the PNG is read before the folder is
    // removed.
    const ScratchFolder scratch;
    if (scratch.path().empty()) return std::unexpected("no scratch folder for pdftoppm");
    const std::string number = std::to_string(page);
    const std::filesystem::path prefix = scratch.path() / "page";
    // -singlefile drops the page number from the file name, so the picture is written to
    // prefix.png.
    const std::string command = "pdftoppm -q -png -singlefile -r " + std::to_string(dpi) + " -f " + number +
                                " -l " + number + " " + quoted(pdf) + " " + quoted(prefix);
    const ToolRun result = run(command);
    // Any output at all, even with a zero exit, is treated as failure.
    if (result.status != 0 || !result.output.empty()) return std::unexpected(failed(command, result));
    return read_png(prefix.string() + ".png");
}

}  // namespace tw::pdf_check
