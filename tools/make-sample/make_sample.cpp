// make-sample: writes a small Publisher 2002-2019 document made by the project's own .pub writer (two styled
// stories, a PNG and a JPEG on one A4 page), so the demo and the benchmark need no real file.
//   make-sample <output.pub> [extra picture bytes]
// The optional size adds one more PNG picture of about that many bytes, for large-file measurements. An
// existing file is never replaced.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "testsupport/pub_writer/pub_writer.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: make-sample <output.pub> [extra picture bytes]\n");
        return 2;
    }
    std::uint64_t extra = 0;
    if (argc == 3) {
        const std::string_view text = argv[2];
        const auto parsed = std::from_chars(text.data(), text.data() + text.size(), extra);
        if (parsed.ec != std::errc() || parsed.ptr != text.data() + text.size()) {
            std::fprintf(stderr, "make-sample: not a byte count: %s\n", argv[2]);
            return 2;
        }
    }
    const std::vector<std::uint8_t> pub = tw::testsupport::build_sample_pub(extra);

    const int fd = ::open(argv[1], O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::fprintf(stderr, "make-sample: %s: %s\n", argv[1], std::strerror(errno));
        return 1;
    }
    std::size_t done = 0;
    while (done < pub.size()) {
        const ssize_t n = ::write(fd, pub.data() + done, pub.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            std::fprintf(stderr, "make-sample: %s: %s\n", argv[1], std::strerror(errno));
            ::close(fd);
            ::unlink(argv[1]);
            return 1;
        }
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) {
        std::fprintf(stderr, "make-sample: %s: %s\n", argv[1], std::strerror(errno));
        return 1;
    }
    std::printf("%s (%zu bytes)\n", argv[1], pub.size());
    return 0;
}
