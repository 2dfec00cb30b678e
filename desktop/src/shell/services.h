#pragma once
// Everything the command bodies take from outside themselves, in one record, so that each body can be called
// directly (on the caller's thread, with a fake engine or a fake opener) as well as through the dispatcher.

#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "cli/cli.h"

namespace tw::shell {

struct ShellServices {
    // The per-user application data folder of the program (not created); the error text fills the
    // "Could not resolve ..." messages.
    std::function<std::expected<std::filesystem::path, std::string>()> app_data_folder;
    // The recovery engine, called under run_guarded's guard.
    RecoveryCall recover;
    // Opens a folder in the desktop's file manager; the error is the system's text.
    std::function<std::expected<void, std::string>(const std::filesystem::path&)> open_folder;
    // The product manifest's text.
    std::string_view manifest_text;
};

// The real services: the platform's data folder, run_recovery, the desktop's opener and the compiled-in manifest.
ShellServices platform_services();

// The staging folder: the application data folder joined with "preview-staging".
std::expected<std::filesystem::path, std::string> staging_folder(const ShellServices& services);

}  // namespace tw::shell
