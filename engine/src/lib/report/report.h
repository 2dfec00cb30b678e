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

// text escaped for the inside of a JSON string. Ill-formed UTF-8 becomes U+FFFD first, so the result is
// always valid UTF-8.
std::string json_escape(std::string_view text);

// Building blocks of the layout, shared by render_report and its tests.
// One line: 2 x level blanks, "key": "value", (the comma is always written).
void write_json_field(std::string& out, int level, std::string_view key, std::string_view value);
// One line of an entry (6 blanks): "key": "value" or null, then a comma when trailing_comma is set.
void write_json_optional_string(std::string& out, std::string_view key, const std::optional<std::string>& value,
                                bool trailing_comma);
// ["a", "b"] without a line end; [] when empty.
void write_json_string_array(std::string& out, const std::vector<std::string>& items);

}  // namespace tw
