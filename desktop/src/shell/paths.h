#pragma once
// Path helpers shared by the commands: canonical forms as values, containment by whole components, the
// staging folder's place, and the system's error text in one form.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace tw::shell {

// The system's message for an error, in the form "{message} (os error {code})".
std::string system_error_text(const std::error_code& ec);

// The canonical form (absolute, every link, "." and ".." resolved); the item must exist.
std::expected<std::filesystem::path, std::error_code> canonical_path(const std::filesystem::path& path);

// True when path equals folder or lies inside it: every component of folder equals the leading component of
// path at the same place. Both are expected in canonical form; no text prefix is ever compared, so a sibling
// whose name merely begins with the folder's name is outside.
bool is_within(const std::filesystem::path& path, const std::filesystem::path& folder);

// The staging folder and the places inside it.
std::filesystem::path staging_folder_of(const std::filesystem::path& app_data_folder);

// The extension of a file name: the text after its last dot, lower-cased in ASCII; empty when there is no dot
// or the only dot is the first character.
std::string lower_extension(const std::filesystem::path& path);

// The whole file as UTF-8 text. The error is the system's text, or a fixed one for bytes that are not UTF-8.
std::expected<std::string, std::string> read_utf8_file(const std::filesystem::path& path);

}  // namespace tw::shell
