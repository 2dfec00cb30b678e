#pragma once
// make_thumbnails: small JPEG copies of the pictures a preview extracted, as data URLs the page can keep after
// the staging folder is gone. One bad file never fails the call; it is only left out.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "shell/services.h"

namespace tw::shell {

// Serialised with the keys sourcePath, name, dataUrl, width, height.
struct Thumbnail {
    std::string source_path;  // the canonical path as text
    std::string name;         // its last component
    std::string data_url;     // "data:image/jpeg;base64,..."
    std::uint32_t width = 0;  // of the thumbnail
    std::uint32_t height = 0;
};

// The edge actually used for a requested maxEdge: clamped to 64..400.
std::uint32_t thumbnail_edge(std::uint32_t max_edge);

// The thumbnails of those paths that lie inside the application data folder and decode, in the order given.
// Rejected only when the application data folder cannot be resolved or canonicalised.
std::expected<std::vector<Thumbnail>, std::string> make_thumbnails(const std::vector<std::string>& paths,
                                                                   std::uint32_t max_edge,
                                                                   const ShellServices& services);

// One thumbnail of the file at a canonical path, fitted into an edge x edge square; nothing when the file is not
// a regular file of 1 byte to 64 MiB, has no decoder for its extension, does not decode within the pixel budget,
// or cannot be encoded.
std::optional<Thumbnail> render_thumbnail(const std::filesystem::path& path, std::uint32_t edge);

// The answer as a JSON array.
std::string thumbnails_json(const std::vector<Thumbnail>& thumbnails);

}  // namespace tw::shell
