#pragma once
// The end of the staging folder's life: discard_preview_staging when the page is done with a preview, and the
// start-up hook that removes a folder left behind by an earlier start of the window.

#include <expected>
#include <string>

#include "shell/services.h"

namespace tw::shell {

// Deletes the staging folder with everything in it; a missing folder or a failed deletion is not an error. The
// only failure is an application data folder that cannot be resolved.
std::expected<void, std::string> discard_preview_staging(const ShellServices& services);

}  // namespace tw::shell
