/*
 * Builds the production ShellServices from platform functions, and derives the staging folder from
 * whatever app_data_folder a record holds, so a record with fakes gets its own staging folder.
 */
#include "shell/services.h"

#include "shell/manifest.h"
#include "shell/paths.h"
#include "shell/platform.h"
#include "shell/shell_texts.h"

namespace tw::shell {

ShellServices platform_services() {
    ShellServices services;
    services.app_data_folder = platform_app_data_folder;
    services.recover = run_recovery;
    // Binds the opener program so that the record's one-argument open_folder fits
    // platform_open_folder.
    services.open_folder = [](const std::filesystem::path& folder) {
        return platform_open_folder(texts::kFolderOpener, folder);
    };
    services.manifest_text = product_manifest_text();
    return services;
}

std::expected<std::filesystem::path, std::string> staging_folder(const ShellServices& services) {
    auto app = services.app_data_folder();
    if (!app) return std::unexpected(std::move(app.error()));
    return staging_folder_of(*app);
}

}  // namespace tw::shell
