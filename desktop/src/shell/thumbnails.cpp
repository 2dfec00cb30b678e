/*
 * Turns picture files inside the application data folder into small JPEG previews carried as data
 * URLs, and writes them as JSON. make_thumbnails clamps the edge, canonicalises the data folder
 * once, and passes each contained path to render_thumbnail. render_thumbnail checks the file,
 * chooses a decoder from the path, reads the bytes under a size cap, decodes them, scales to the
 * edge and re-encodes as base64 JPEG. A failure for one file drops only that file; only an
 * unresolvable data folder rejects the whole call.
 */
#include "shell/thumbnails.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "common/text_format.h"
#include "lib/error/engine_error.h"
#include "shell/json_text.h"
#include "shell/paths.h"
#include "shell/picture_codec.h"
#include "shell/resample.h"
#include "shell/shell_texts.h"

namespace tw::shell {

namespace {

// Edges are clamped into 64..400 pixels, and files above 64 MiB are never read.
constexpr std::uint32_t kSmallestEdge = 64;
constexpr std::uint32_t kLargestEdge = 400;
constexpr std::uint64_t kLargestFile = std::uint64_t{64} * 1024 * 1024;

// The file's bytes, when it is a regular file (links followed) of an acceptable size. The size is checked on
// the opened file itself, and the read never takes more than that size allows.
std::optional<std::vector<std::uint8_t>> read_picture_file(const std::filesystem::path& path) {
    // O_NONBLOCK: a pipe put in the file's place cannot hold the call; it fails the regular-file test.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    std::optional<std::vector<std::uint8_t>> result;
    struct stat info {};
    // Empty and oversized files are turned away before any buffer is allocated, using the size of
    // the opened descriptor rather than of the path.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 1 &&
        static_cast<std::uint64_t>(info.st_size) <= kLargestFile) {
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(info.st_size));
        std::size_t filled = 0;
        while (filled < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + filled, bytes.size() - filled);
            // An interrupted read is retried; end of file or any other error ends the loop, and
            // the bytes already read are kept.
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            filled += static_cast<std::size_t>(n);
        }
        // A file that shrank while it was read holds fewer bytes than claimed; what was read is all there is.
        bytes.resize(filled);
        // A file emptied between fstat and read gives no bytes, and so no result.
        if (!bytes.empty()) result = std::move(bytes);
    }
    ::close(fd);
    return result;
}

}  // namespace

// For example, 0 becomes 64, 1000 becomes 400 and 200 stays 200.
std::uint32_t thumbnail_edge(std::uint32_t max_edge) { return std::clamp(max_edge, kSmallestEdge, kLargestEdge); }

std::optional<Thumbnail> render_thumbnail(const std::filesystem::path& path, std::uint32_t edge) {
    struct stat info {};
    // stat follows links, so a link to a regular file passes here; read_picture_file tests the
    // opened file again because the path can change between the two calls.
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    const std::optional<PictureFormat> format = picture_format_for(path);
    if (!format) return std::nullopt;
    const auto bytes = read_picture_file(path);
    if (!bytes) return std::nullopt;

    const std::unique_ptr<DecodedPicture> picture = decode_picture(path, *bytes, *format);
    if (!picture) return std::nullopt;
    const PixelView pixels = picture->pixels();
    const Size size = fit_within(pixels.width, pixels.height, edge);
    const auto jpeg = encode_jpeg(resample(pixels, size));
    if (!jpeg) return std::nullopt;

    Thumbnail thumbnail;
    thumbnail.source_path = path_text(path);
    thumbnail.name = path_text(path.filename());
    thumbnail.data_url = std::string(texts::kDataUrlPrefix) + base64_text(*jpeg);
    thumbnail.width = size.width;
    thumbnail.height = size.height;
    return thumbnail;
}

std::expected<std::vector<Thumbnail>, std::string> make_thumbnails(const std::vector<std::string>& paths,
                                                                   std::uint32_t max_edge,
                                                                   const ShellServices& services) {
    const std::uint32_t edge = thumbnail_edge(max_edge);
    const auto app = services.app_data_folder();
    if (!app) return std::unexpected(fill_text(texts::kNoAppFolder, {app.error()}));
    const auto app_canonical = canonical_path(*app);
    if (!app_canonical) {
        return std::unexpected(fill_text(texts::kNoAppFolder, {system_error_text(app_canonical.error())}));
    }
    std::vector<Thumbnail> thumbnails;
    for (const std::string& path : paths) {
        const auto canonical = canonical_path(std::filesystem::path(path));
        // Paths that cannot be canonicalised, lie outside the data folder or fail to render are
        // dropped silently. The rest keep their input order, and an empty list still counts as
        // success.
        if (!canonical || !is_within(*canonical, *app_canonical)) continue;
        if (auto thumbnail = render_thumbnail(*canonical, edge)) thumbnails.push_back(std::move(*thumbnail));
    }
    return thumbnails;
}

std::string thumbnails_json(const std::vector<Thumbnail>& thumbnails) {
    OrderedJson answer = OrderedJson::array();
    for (const Thumbnail& thumbnail : thumbnails) {
        OrderedJson item = OrderedJson::object();
        item["sourcePath"] = thumbnail.source_path;
        item["name"] = thumbnail.name;
        item["dataUrl"] = thumbnail.data_url;
        item["width"] = thumbnail.width;
        item["height"] = thumbnail.height;
        answer.push_back(std::move(item));
    }
    return json_text(answer);
}

}  // namespace tw::shell
