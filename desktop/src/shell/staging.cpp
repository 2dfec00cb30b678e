#include "shell/staging.h"

#include "common/text_format.h"
#include "shell/dispatch.h"
#include "shell/shell_texts.h"

namespace tw::shell {

std::expected<void, std::string> discard_preview_staging(const ShellServices& services) {
    const auto staging = staging_folder(services);
    if (!staging) return std::unexpected(fill_text(texts::kNoAppFolder, {staging.error()}));
    std::error_code ignored;
    std::filesystem::remove_all(*staging, ignored);
    return {};
}

// A folder left behind by an earlier start goes; every failure, an unresolved data folder included, is ignored.
void setup_app() { static_cast<void>(discard_preview_staging(platform_services())); }

}  // namespace tw::shell
