// The before/after snapshot of a source file: metadata through statx (for the birth time) and a digest hashed
// through a fixed buffer, so a file of any size costs the same memory.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "lib/run/run_internal.h"
#include "lib/run/run_texts.h"
#include "sha256/sha256.h"

namespace tw::run_detail {

namespace {

constexpr std::size_t kHashChunk = std::size_t{1} << 20;

FileTime to_file_time(const struct statx_timestamp& t) { return FileTime{t.tv_sec, t.tv_nsec}; }

}  // namespace

std::optional<FileMetadata> read_metadata(const std::filesystem::path& path) {
    struct statx info {};
    const unsigned mask = STATX_TYPE | STATX_SIZE | STATX_MTIME | STATX_BTIME;
    if (::statx(AT_FDCWD, path.c_str(), AT_STATX_SYNC_AS_STAT, mask, &info) != 0) return std::nullopt;
    FileMetadata metadata;
    metadata.size = info.stx_size;
    metadata.last_write = to_file_time(info.stx_mtime);
    if ((info.stx_mask & STATX_BTIME) != 0) metadata.created = to_file_time(info.stx_btime);
    return metadata;
}

std::optional<std::string> file_sha256(const std::filesystem::path& path) { return sha256_of_file(path, kHashChunk); }

FileSnapshot take_snapshot(const std::filesystem::path& path) {
    FileSnapshot snapshot;
    snapshot.metadata = read_metadata(path);
    snapshot.sha256 = file_sha256(path);
    return snapshot;
}

bool source_modified(const FileSnapshot& before, const FileSnapshot& after) {
    if (!before.metadata || !after.metadata) return false;
    const FileMetadata& a = *before.metadata;
    const FileMetadata& b = *after.metadata;
    if (a.size != b.size || a.last_write != b.last_write) return true;
    // A birth time is compared only where the file system gave one both times.
    return a.created && b.created && *a.created != *b.created;
}

std::expected<InputBuffer, EngineError> read_capped(const std::filesystem::path& path,
                                                                  std::uint64_t cap) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return std::unexpected(EngineError::io(path, errno));
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        return std::unexpected(EngineError::io(path, error));
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return std::unexpected(EngineError::failed(
            fill_text(run_texts::kNotRegularFile, {path_text(path)})));
    }

    // The stated size is only a hint (the file may grow or shrink while it is read); one byte more than it lets
    // the end of file show without a second allocation.
    const std::uint64_t limit = cap + 1;
    const std::uint64_t hint = info.st_size > 0 ? static_cast<std::uint64_t>(info.st_size) + 1 : 64 * 1024;
    InputBuffer data(static_cast<std::size_t>(std::min(hint, limit)));
    std::size_t held = 0;
    for (;;) {
        if (held == data.size()) {
            if (data.size() >= limit) break;
            const std::uint64_t grown = std::min<std::uint64_t>(std::uint64_t{data.size()} * 2, limit);
            data.resize(static_cast<std::size_t>(grown));
        }
        const ssize_t n = ::read(fd, data.data() + held, data.size() - held);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            ::close(fd);
            return std::unexpected(EngineError::io(path, error));
        }
        if (n == 0) break;
        held += static_cast<std::size_t>(n);
    }
    ::close(fd);
    data.resize(held);
    return data;
}

}  // namespace tw::run_detail
