/*
 * Test helpers for the run: a scratch folder that removes itself, whole-file binary reads and
 * writes, a sorted listing of a folder, and a reader of the report's files entries. The reader
 * depends on the report's exact indentation, four spaces before an entry's braces and six before
 * each key. It keeps every value as raw text, so strings keep their quotes and arrays stay
 * unparsed.
 */
#pragma once
// Helpers shared by the run's tests: a scratch folder, whole-file reads and writes, and a reader of the
// report's entries that relies on its fixed one-key-per-line layout.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace tw::run_test {

class ScratchDir {
public:
    ScratchDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tw-run-XXXXXX").string();
        // mkdtemp replaces the six X's in place; when it fails, path_ stays empty and later joined
        // paths become relative to the working folder.
        char* made = ::mkdtemp(pattern.data());
        if (made != nullptr) path_ = made;
    }
    // Removal errors are ignored so that cleanup never fails a test.
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Parent folders are made first, and an existing file is truncated.
inline void write_file(const std::filesystem::path& path, const std::string& content) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

inline void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& content) {
    write_file(path, std::string(content.begin(), content.end()));
}

// A file that cannot be opened reads as an empty string.
inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Names of the entries directly inside a folder, sorted.
inline std::vector<std::string> folder_names(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    // Through the error_code overload, a missing folder gives an empty list instead of throwing.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// One entry of the report's "files" array: its keys and their values as written (strings keep their quotes).
using ReportEntry = std::map<std::string, std::string>;

inline std::vector<ReportEntry> report_entries(const std::string& report) {
    std::vector<ReportEntry> entries;
    std::istringstream lines(report);
    std::string line;
    bool inside = false;
    while (std::getline(lines, line)) {
        // Lines before the first entry are skipped because inside is still false, so
        // entries.back() is never reached on an empty vector.
        if (line == "    {") {
            entries.emplace_back();
            inside = true;
            continue;
        }
        if (line == "    }" || line == "    },") {
            inside = false;
            continue;
        }
        if (!inside || line.size() < 8 || line.compare(0, 7, "      \"") != 0) continue;
        // The key runs from the opening quote to the first quote, colon and space after it, and
        // one trailing comma is dropped from the value.
        const std::size_t key_end = line.find("\": ", 7);
        if (key_end == std::string::npos) continue;
        std::string value = line.substr(key_end + 3);
        if (!value.empty() && value.back() == ',') value.pop_back();
        entries.back()[line.substr(7, key_end - 7)] = value;
    }
    return entries;
}

inline std::string quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace tw::run_test
