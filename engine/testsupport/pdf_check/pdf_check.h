#pragma once
// Independent readers run over a PDF the engine wrote: qpdf, poppler's tools and mupdf. Tests use them to prove
// that a file is well formed and shows what it should, without trusting our own writer. Each check that needs a
// tool reports a missing tool as a problem; callers skip a test up front with tools_missing().

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace tw::pdf_check {

// A fresh folder under /tmp for the files one test writes, removed with everything in it when this ends.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Empty when no folder could be made.
    const std::filesystem::path& path() const { return path_; }
    // Writes bytes to a file of that name in the folder and returns its path.
    std::filesystem::path write(const std::string& name, const std::vector<std::uint8_t>& bytes) const;

private:
    std::filesystem::path path_;
};

// The names of the tools the checks use that are not on the PATH, joined with blanks; empty when all are there.
std::string tools_missing();

// Empty when `qpdf --check` passes without a warning; otherwise what it said.
std::string qpdf_problems(const std::filesystem::path& pdf);

// Empty when mupdf renders every page without an error or a warning; otherwise what it said.
std::string mutool_problems(const std::filesystem::path& pdf);

// Both of the above, and the page count that pdfinfo reads, against the count expected.
std::string structural_problems(const std::filesystem::path& pdf, std::size_t expected_pages);

// Each page's media box, as pdfinfo reads it, in page order.
struct PageBox {
    double width = 0;
    double height = 0;
};
std::expected<std::vector<PageBox>, std::string> page_boxes(const std::filesystem::path& pdf);

// The text of one page (from 1), as pdftotext reads it in raw order, UTF-8.
std::expected<std::string, std::string> page_text(const std::filesystem::path& pdf, int page);

// One word of a page as pdftotext -bbox places it, in points from the page's top-left corner.
struct Word {
    std::string text;  // UTF-8
    double x_min = 0;
    double y_min = 0;
    double x_max = 0;
    double y_max = 0;
};
std::expected<std::vector<Word>, std::string> page_words(const std::filesystem::path& pdf, int page);

// One row of `pdfimages -list`: an image drawn on a page, or the soft mask of one ("smask").
struct ImageRow {
    int page = 0;
    std::string type;  // "image" or "smask"
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::string colour;  // "rgb", "gray"
    int bits = 0;
    std::string encoding;  // "image", "jpeg"
    std::uint64_t object = 0;  // for a soft mask, the object of the image it belongs to
};
std::expected<std::vector<ImageRow>, std::string> list_images(const std::filesystem::path& pdf);

// One page (from 1) rendered by pdftoppm at dpi and read back with libpng, 8-bit RGB.
struct Raster {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgb;  // rows top to bottom, three bytes a pixel

    // Channel c (0 red, 1 green, 2 blue) of the pixel at (x, y) from the top-left corner.
    int at(std::uint32_t x, std::uint32_t y, int c) const { return rgb[(std::size_t{y} * width + x) * 3 + c]; }
};
std::expected<Raster, std::string> render_page(const std::filesystem::path& pdf, int page, int dpi);

}  // namespace tw::pdf_check
