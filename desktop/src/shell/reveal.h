#pragma once
// reveal_in_folder: opens an export folder in the desktop's file manager. Only an existing folder outside the
// staging folder is ever opened, and the opener receives the canonical path that was checked.

#include <expected>
#include <string>

#include "shell/services.h"

namespace tw::shell {

// The command's body: resolves the staging folder and reveals path.
std::expected<void, std::string> reveal_in_folder(const std::string& path, const ShellServices& services);

}  // namespace tw::shell
