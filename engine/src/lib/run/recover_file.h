#pragma once
// Recovering one input file: the extension check, the capped read, and the dispatch on the first bytes to the
// native Publisher path or the synthetic fixture path.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "lib/error/engine_error.h"

namespace tw {

// What recovering one file yields; run_recovery turns it into a "recovered" report entry.
struct FileOutcome {
    std::optional<std::uint64_t> pages_recovered;
    std::string format;
    std::vector<std::filesystem::path> export_paths;  // as written, in writing order
    std::vector<std::string> integrity_notes;
    std::vector<std::string> limitations;
    std::optional<std::uint32_t> pub_version;
    std::uint64_t text_frames_recovered = 0;
    std::uint64_t images_recovered = 0;
};

inline constexpr std::uint64_t kInputCapBytes = std::uint64_t{512} * 1024 * 1024;

// Reads path (read-only, links followed) under the 512 MiB cap and recovers it into export_dir. Unsupported
// for a wrong extension or an unrecognised container, Failed for a file too long or too short, Io when it
// cannot be opened or read. Exports written before a failure stay on disk.
std::expected<FileOutcome, EngineError> recover_file(const std::filesystem::path& path,
                                                     const std::filesystem::path& export_dir, bool extract_text,
                                                     bool preview);

// True when the file name has the extension "pub" in any ASCII letter case (".pub" alone has none).
bool has_pub_extension(const std::filesystem::path& path);

// The file name without its last extension, or "recovered" when it is missing or not valid UTF-8.
std::string export_stem(const std::filesystem::path& path);

}  // namespace tw
