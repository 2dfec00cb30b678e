#pragma once
// reveal_in_folder: opens an export folder in the desktop's file manager. Only an existing folder outside the
// staging folder is ever opened, and the opener receives the canonical path that was checked.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "shell/services.h"

namespace tw::shell {

// The command's body: resolves the staging folder and reveals path.
std::expected<void, std::string> reveal_in_folder(const std::string& path, const ShellServices& services);

// Checks folder against the staging folder and opens it; the message when it is refused or cannot be opened.
std::optional<std::string> reveal_folder(const std::filesystem::path& staging, const std::filesystem::path& folder,
                                         const ShellServices& services);

}  // namespace tw::shell
