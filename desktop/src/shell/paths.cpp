/*
 * Helpers for the commands' file work: system error texts in one form, canonical paths as
 * std::expected values, containment by path components, extensions, and a whole-file reader that
 * accepts only valid UTF-8.
 */
#include "shell/paths.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "common/utf.h"
#include "shell/shell_texts.h"

namespace tw::shell {

std::string system_error_text(const std::error_code& ec) {
    std::string text = ec.message();
    text += " (os error ";
    text += std::to_string(ec.value());
    text += ')';
    return text;
}

std::expected<std::filesystem::path, std::error_code> canonical_path(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::path canonical = std::filesystem::canonical(path, ec);
    if (ec) return std::unexpected(ec);
    return canonical;
}

// Folder and path are walked in step; a path that ends first or differs in a component is outside.
// With folder /a/b, both /a/b and /a/b/c are inside, while /a/bc fails at its third component.
bool is_within(const std::filesystem::path& path, const std::filesystem::path& folder) {
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
        // A trailing separator shows up as an empty last component; it names the same folder.
        if (f->empty() && std::next(f) == folder.end()) break;
        if (p == path.end() || *p != *f) return false;
    }
    return true;
}

std::filesystem::path staging_folder_of(const std::filesystem::path& app_data_folder) {
    return app_data_folder / texts::kStagingFolder;
}

std::string lower_extension(const std::filesystem::path& path) {
    const std::string name = path.filename().native();
    const std::size_t dot = name.rfind('.');
    // A dot at index 0 (.profile) means no extension, a name ending in a dot gives an empty one,
    // and a.tar.GZ gives gz.
    if (dot == std::string::npos || dot == 0) return {};
    std::string extension = name.substr(dot + 1);
    for (char& c : extension) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return extension;
}

std::expected<std::string, std::string> read_utf8_file(const std::filesystem::path& path) {
    auto failure = [](int error) {
        return std::unexpected(system_error_text(std::error_code(error, std::generic_category())));
    };
    // O_NONBLOCK: a pipe in a file's place cannot hold the worker (and every command queued behind it).
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return failure(errno);
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A read interrupted by a signal is retried, not reported.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // errno is saved first, since close may overwrite it.
            const int error = errno;
            ::close(fd);
            return failure(error);
        }
        if (n == 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    // Checked once over the whole text, so a character split across two 64 KiB reads still
    // validates.
    if (!is_valid_utf8(text)) return std::unexpected(std::string(texts::kNotUtf8));
    return text;
}

}  // namespace tw::shell
