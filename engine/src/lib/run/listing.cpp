// Classifying the input and listing a folder: one level, regular .pub files only, in byte order of the names.

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "common/utf.h"
#include "lib/run/recover_file.h"
#include "lib/run/run_internal.h"
#include "lib/run/run_texts.h"

namespace tw {

bool has_pub_extension(const std::filesystem::path& path) {
    const std::string name = path.filename().native();
    const std::size_t dot = name.rfind('.');
    // No dot, or a name whose only dot is its first character, has no extension.
    if (dot == std::string::npos || dot == 0) return false;
    const std::string_view extension = std::string_view(name).substr(dot + 1);
    if (extension.size() != 3) return false;
    constexpr std::string_view kPub = "pub";
    for (std::size_t i = 0; i < 3; ++i) {
        char c = extension[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != kPub[i]) return false;
    }
    return true;
}

std::string export_stem(const std::filesystem::path& path) {
    const std::string name = path.filename().native();
    std::string stem = name;
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot != 0 && name != "..") stem = name.substr(0, dot);
    if (stem.empty() || !is_valid_utf8(stem)) return std::string(run_texts::kFallbackStem);
    return stem;
}

namespace run_detail {

std::expected<std::vector<std::filesystem::path>, EngineError> list_inputs(const std::filesystem::path& input) {
    struct stat info {};
    if (::stat(input.c_str(), &info) != 0) return std::unexpected(EngineError::io(input, errno));
    if (S_ISREG(info.st_mode)) return std::vector<std::filesystem::path>{input};
    // Pipes, devices and sockets are refused here, so a run can never wait on a read that does not end.
    if (!S_ISDIR(info.st_mode)) {
        return std::unexpected(EngineError::invalid_input(fill_text(run_texts::kNeitherFileNorDirectory, {path_text(input)})));
    }

    std::vector<std::filesystem::path> files;
    std::error_code ec;
    std::filesystem::directory_iterator it(input, ec);
    if (ec) return std::unexpected(EngineError::io(input, ec));
    for (const std::filesystem::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) return std::unexpected(EngineError::io(input, ec));
        const std::filesystem::path candidate = input / it->path().filename();
        if (!has_pub_extension(candidate)) continue;
        struct stat candidate_info {};
        // Links are followed; a candidate whose metadata cannot be read is passed over without error.
        if (::stat(candidate.c_str(), &candidate_info) != 0 || !S_ISREG(candidate_info.st_mode)) continue;
        files.push_back(candidate);
    }
    if (ec) return std::unexpected(EngineError::io(input, ec));
    // All candidates share one folder, so comparing the names as byte strings gives the path order.
    std::sort(files.begin(), files.end(), [](const std::filesystem::path& a, const std::filesystem::path& b) {
        return a.filename().native() < b.filename().native();
    });
    return files;
}

}  // namespace run_detail

}  // namespace tw
