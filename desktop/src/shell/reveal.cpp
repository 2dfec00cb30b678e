#include "shell/reveal.h"

#include <sys/stat.h>

#include <optional>

#include "common/text_format.h"
#include "shell/paths.h"
#include "shell/shell_texts.h"

namespace tw::shell {

namespace {

// Checks folder against the staging folder and opens it; the message when it is refused or cannot be opened.
std::optional<std::string> reveal_folder(const std::filesystem::path& staging, const std::filesystem::path& folder,
                                         const ShellServices& services) {
    // The path as sent must name something. Resolving alone would not do: a path longer than the system takes
    // names nothing, yet the library resolves its ".." parts by hand and may reach an existing folder.
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) return std::string(texts::kFolderGone);
    // The opener gets the canonical form, an absolute path, so that what is opened is what was checked and no
    // path can be taken for one of the opener's options. An item that cannot be resolved is gone.
    const auto canonical = canonical_path(folder);
    if (!canonical) return std::string(texts::kFolderGone);

    // The staging folder may have been deleted already: its longest existing part is resolved instead.
    std::error_code ec;
    std::filesystem::path staging_canonical = std::filesystem::weakly_canonical(staging, ec);
    if (ec) staging_canonical = staging;
    if (is_within(*canonical, staging_canonical)) return std::string(texts::kInternalArea);

    // Opening a file would start the application that handles it; only folders are opened.
    if (::stat(canonical->c_str(), &info) != 0) return std::string(texts::kFolderGone);
    if (!S_ISDIR(info.st_mode)) return std::string(texts::kNotAFolder);

    auto opened = services.open_folder(*canonical);
    if (!opened) return fill_text(texts::kOpenFailed, {opened.error()});
    return std::nullopt;
}

}  // namespace

std::expected<void, std::string> reveal_in_folder(const std::string& path, const ShellServices& services) {
    const auto staging = staging_folder(services);
    if (!staging) return std::unexpected(fill_text(texts::kNoAppFolder, {staging.error()}));
    if (auto refused = reveal_folder(*staging, std::filesystem::path(path), services)) {
        return std::unexpected(std::move(*refused));
    }
    return {};
}

}  // namespace tw::shell
