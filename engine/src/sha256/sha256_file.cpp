// Hashing a file through a fixed buffer: the only part of the module that touches the file system.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "sha256/sha256.h"

namespace tw {

namespace {

// Opens for reading without ever waiting: a FIFO opened without O_NONBLOCK blocks until a writer appears. The
// type is checked on the opened descriptor, so nothing can be swapped in between a check and the open.
// Returns the descriptor of a regular file, or -1.
int open_regular_for_reading(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

std::optional<std::string> sha256_of_file(const std::filesystem::path& path, std::size_t chunk_size) {
    const int fd = open_regular_for_reading(path);
    if (fd < 0) return std::nullopt;
    Sha256 hasher;
    std::vector<std::uint8_t> buffer(chunk_size);
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        if (n == 0) break;
        hasher.update(Bytes(buffer.data(), static_cast<std::size_t>(n)));
    }
    ::close(fd);
    if (!ok) return std::nullopt;
    return hasher.finish_hex();
}

}  // namespace tw
