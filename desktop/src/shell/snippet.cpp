/*
 * Reads the start of a UTF-8 text file. It refuses any path whose canonical form lies outside the
 * canonical application data folder, and it cuts the text only at a code-point boundary.
 */
#include "shell/snippet.h"

#include "common/text_format.h"
#include "shell/paths.h"
#include "shell/shell_texts.h"

namespace tw::shell {

namespace {

// The byte length of the first max_chars code points of valid UTF-8 text.
std::size_t prefix_bytes(const std::string& text, std::uint64_t max_chars) {
    std::uint64_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool starts_code_point = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
        // A byte not of the form 10xxxxxx starts a code point, and the count is compared before it
        // grows. For "aé b" with max_chars 2, 'a' and the first byte of 'é' pass at counts 0 and
        // 1, then the space meets 2, so 3 bytes are kept; max_chars 0 keeps none.
        if (starts_code_point && seen++ == max_chars) return i;
    }
    return text.size();
}

}  // namespace

std::expected<std::string, std::string> read_text_snippet(const std::string& path, std::uint64_t max_chars,
                                                          const ShellServices& services) {
    const auto app = services.app_data_folder();
    if (!app) return std::unexpected(fill_text(texts::kNoAppFolder, {app.error()}));
    const auto file = canonical_path(std::filesystem::path(path));
    if (!file) return std::unexpected(fill_text(texts::kSnippetUnreadable, {system_error_text(file.error())}));
    const auto app_canonical = canonical_path(*app);
    if (!app_canonical) {
        return std::unexpected(fill_text(texts::kNoAppFolder, {system_error_text(app_canonical.error())}));
    }
    // Both paths are canonical before they are compared, and this check comes before any read of
    // the file.
    if (!is_within(*file, *app_canonical)) return std::unexpected(std::string(texts::kSnippetOutside));
    auto text = read_utf8_file(*file);
    if (!text) return std::unexpected(fill_text(texts::kSnippetUnreadable, {text.error()}));
    text->resize(prefix_bytes(*text, max_chars));
    return std::move(*text);
}

}  // namespace tw::shell
