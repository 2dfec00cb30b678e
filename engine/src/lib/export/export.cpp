#include "lib/export/export.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "common/utf.h"
#include "lib/export/export_internal.h"

namespace tw {

namespace {

constexpr int kLastAlternative = 1000;
constexpr std::string_view kLastAlternativeInsert = " (1000)";
constexpr std::string_view kFallbackName = "recovered";
constexpr std::string_view kTemporaryInfix = ".partial-";
constexpr std::string_view kNoFreeName =
    "no free export name: this name and its numbered alternatives (2) to (1000) are all taken";
// A Linux process id has at most seven digits (the kernel's ceiling is 4,194,304). The longest one is assumed
// rather than this process's own, so a document gets the same export names in every run.
constexpr std::size_t kLongestProcessId = 7;
constexpr std::size_t kUnknownNameLimit = 255;
constexpr int kMaxFolderDepth = 4096;
// Larger single writes are split; Linux moves at most about 2 GiB per call anyway.
constexpr std::size_t kMaxWriteChunk = std::size_t{1} << 30;

// Any entry at all, a dangling link or a folder included, makes a name taken. A query that fails for another
// reason leaves the name free: the exclusive move will still refuse it if it turns out to exist.
bool is_taken(const std::filesystem::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

std::optional<int> first_free_candidate(const std::filesystem::path& requested) {
    for (int n = 1; n <= kLastAlternative; ++n) {
        if (!is_taken(export_detail::candidate_path(requested, n))) return n;
    }
    return std::nullopt;
}

EngineError no_free_name(const std::filesystem::path& requested) {
    return EngineError::io_message(requested, std::string(kNoFreeName));
}

bool is_utf8_continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

}  // namespace

namespace export_detail {

std::size_t name_limit(const std::filesystem::path& folder) {
    // The export folder may not exist yet; its names will then live on the file system of the nearest folder
    // above it that does.
    std::filesystem::path probe = folder;
    for (int depth = 0; depth < kMaxFolderDepth; ++depth) {
        const std::filesystem::path asked = probe.empty() ? std::filesystem::path(".") : probe;
        const long limit = ::pathconf(asked.c_str(), _PC_NAME_MAX);
        if (limit > 0) return static_cast<std::size_t>(limit);
        if (probe.empty() || probe == probe.parent_path()) break;
        probe = probe.parent_path();
    }
    return kUnknownNameLimit;
}

std::string fit_stem(std::string_view stem, std::size_t name_max, std::span<const std::string> endings) {
    std::size_t longest_ending = 0;
    for (const std::string& ending : endings) longest_ending = std::max(longest_ending, ending.size());
    const std::size_t tail =
        longest_ending + kLastAlternativeInsert.size() + kTemporaryInfix.size() + kLongestProcessId;
    if (stem.size() + tail <= name_max) return std::string(stem);
    std::size_t keep = name_max > tail ? name_max - tail : 0;
    while (keep > 0 && keep < stem.size() && is_utf8_continuation(stem[keep])) --keep;
    // A limit too small for even one character keeps the first one: the write then fails with the system's own
    // reason instead of producing names that are all ending.
    if (keep == 0 && !stem.empty()) {
        keep = 1;
        while (keep < stem.size() && is_utf8_continuation(stem[keep])) ++keep;
    }
    return std::string(stem.substr(0, keep));
}

std::filesystem::path candidate_path(const std::filesystem::path& requested, int n) {
    if (n <= 1) return requested;
    std::string stem = requested.stem().native();
    if (stem.empty() || !is_valid_utf8(stem)) stem = kFallbackName;
    std::string name = stem + " (" + std::to_string(n) + ")";
    // std::filesystem keeps the dot in the extension; an extension that is not valid UTF-8 counts as none.
    const std::string extension = requested.extension().native();
    if (!extension.empty() && is_valid_utf8(extension)) name += extension;
    const std::filesystem::path folder = requested.parent_path();
    return (folder.empty() ? std::filesystem::path(".") : folder) / name;
}

std::filesystem::path temporary_path(const std::filesystem::path& final_path) {
    std::string name = final_path.filename().native();
    if (name.empty() || !is_valid_utf8(name)) name = kFallbackName;
    name += kTemporaryInfix;
    name += std::to_string(::getpid());
    return final_path.parent_path() / name;
}

int move_by_linking(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::link(from.c_str(), to.c_str()) != 0) return errno;
    // Both names now hold the complete file; failing to drop the temporary one loses nothing.
    ::unlink(from.c_str());
    return 0;
}

int move_without_replacing(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    const int error = errno;
    // Older kernels and some file systems do not know the flag; a hard link never replaces either.
    if (error == EINVAL || error == ENOSYS) return move_by_linking(from, to);
    return error;
}

std::expected<std::filesystem::path, EngineError> write_export(const std::filesystem::path& requested, Bytes content,
                                                               const BeforeMove& before_move) {
    const std::filesystem::path parent = requested.parent_path();
    if (!parent.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(parent, ec);
        if (ec) return std::unexpected(EngineError::io(parent, ec));
    }

    const std::optional<int> chosen = first_free_candidate(requested);
    if (!chosen) return std::unexpected(no_free_name(requested));

    const std::filesystem::path temporary = temporary_path(candidate_path(requested, *chosen));
    if (auto written = write_temporary_file(temporary, content); !written) return std::unexpected(written.error());
    if (before_move) before_move(temporary, candidate_path(requested, *chosen));

    // The name chosen above may have been taken since; then the next free one is tried.
    for (int n = *chosen; n <= kLastAlternative; ++n) {
        const std::filesystem::path candidate = candidate_path(requested, n);
        if (n != *chosen && is_taken(candidate)) continue;
        const int error = move_without_replacing(temporary, candidate);
        if (error == 0) return candidate;
        if (error == EEXIST) continue;
        ::unlink(temporary.c_str());
        return std::unexpected(EngineError::io(candidate, error));
    }
    ::unlink(temporary.c_str());
    return std::unexpected(no_free_name(requested));
}

}  // namespace export_detail

std::expected<void, EngineError> write_new_file(const std::filesystem::path& path, Bytes content) {
    const int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_NOFOLLOW | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0) return std::unexpected(EngineError::io(path, errno));

    int error = 0;
    std::size_t done = 0;
    while (done < content.size()) {
        const std::size_t chunk = std::min(content.size() - done, kMaxWriteChunk);
        const ssize_t n = ::write(fd, content.data() + done, chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno;
            break;
        }
        if (n == 0) {
            error = EIO;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    // Some file systems report a failed write only when the file is closed. On Linux the descriptor is
    // released even when close is interrupted, so EINTR there is no failure.
    if (::close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
    if (error != 0) {
        ::unlink(path.c_str());
        return std::unexpected(EngineError::io(path, error));
    }
    return {};
}

std::string fit_export_stem(std::string_view stem, const std::filesystem::path& export_dir,
                            std::span<const std::string> endings) {
    return export_detail::fit_stem(stem, export_detail::name_limit(export_dir), endings);
}

std::expected<std::filesystem::path, EngineError> write_export(const std::filesystem::path& requested, Bytes content) {
    return export_detail::write_export(requested, content, nullptr);
}

std::expected<void, EngineError> write_temporary_file(const std::filesystem::path& path, Bytes content) {
    auto written = write_new_file(path, content);
    if (!written && written.error().os_code == EEXIST) {
        ::unlink(path.c_str());
        written = write_new_file(path, content);
    }
    return written;
}

}  // namespace tw
