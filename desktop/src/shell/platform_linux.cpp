#include "shell/platform.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "shell/paths.h"
#include "shell/shell_texts.h"

extern char** environ;

namespace tw::shell {

namespace {

std::optional<std::filesystem::path> absolute_from_environment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    std::filesystem::path path(value);
    if (!path.is_absolute()) return std::nullopt;
    return path;
}

}  // namespace

std::expected<std::filesystem::path, std::string> platform_app_data_folder() {
    std::filesystem::path base;
    if (auto data_home = absolute_from_environment("XDG_DATA_HOME")) {
        base = *data_home;
    } else if (auto home = absolute_from_environment("HOME")) {
        base = *home / ".local" / "share";
    } else {
        return std::unexpected(std::string(texts::kNoDataHome));
    }
    return base / texts::kAppIdentifier;
}

std::expected<void, std::string> platform_open_folder(std::string_view program, const std::filesystem::path& folder) {
    std::string program_text(program);
    std::string folder_text = folder.native();
    char* argv[] = {program_text.data(), folder_text.data(), nullptr};
    pid_t child = 0;
    const int error = ::posix_spawnp(&child, program_text.c_str(), nullptr, nullptr, argv, environ);
    if (error != 0) return std::unexpected(system_error_text(std::error_code(error, std::generic_category())));
    // The opener is not waited for; a detached reaper collects its exit status so no zombie is left behind.
    try {
        std::thread([child] {
            int status = 0;
            while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // Without a thread to spare the opener still runs; only its exit status is left uncollected.
    }
    return {};
}

}  // namespace tw::shell
