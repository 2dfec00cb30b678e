#pragma once
// The JSON recovery report: a fixed layout, byte for byte (key order, indentation, inline arrays, escapes).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

enum class FileStatus { Recovered, Failed, Unsupported };

std::string_view file_status_text(FileStatus status);

struct FileReport {
    std::filesystem::path source_path;
    FileStatus status = FileStatus::Failed;
    std::optional<std::string> format;
    std::optional<std::uint32_t> pub_version;
    std::optional<std::uint64_t> pages_recovered;
    std::uint64_t text_frames_recovered = 0;
    std::uint64_t images_recovered = 0;
    std::vector<std::filesystem::path> export_paths;
    std::vector<std::string> integrity_notes;
    std::vector<std::string> limitations;
    bool source_modified = false;
    std::optional<std::string> source_sha256_before;
    std::optional<std::string> source_sha256_after;
    std::optional<std::string> error;
};

// The whole report text, ending with a line feed.
std::string render_report(const std::filesystem::path& input, const std::filesystem::path& export_dir,
                          std::uint64_t generated_unix_seconds, const std::vector<FileReport>& files);

// text escaped for the inside of a JSON string.
std::string json_escape(std::string_view text);

}  // namespace tw
