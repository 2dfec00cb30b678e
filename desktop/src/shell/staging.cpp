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

void remove_stale_staging(const ShellServices& services) {
    const auto staging = staging_folder(services);
    if (!staging) return;
    std::error_code ignored;
    std::filesystem::remove_all(*staging, ignored);
}

void setup_app() { remove_stale_staging(platform_services()); }

}  // namespace tw::shell
