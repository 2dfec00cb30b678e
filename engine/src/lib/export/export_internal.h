#pragma once
// The steps of write_export that its tests reach into: the numbered names, the move that never replaces, and
// a hook that runs between writing the temporary file and moving it, where another writer may have struck.

#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "common/byte_reader.h"
#include "lib/error/engine_error.h"

namespace tw::export_detail {

// n = 1 is the requested path itself; n = 2..1000 its numbered alternatives.
std::filesystem::path candidate_path(const std::filesystem::path& requested, int n);

// The temporary file beside final_path: its file name, ".partial-" and the process id.
std::filesystem::path temporary_path(const std::filesystem::path& final_path);

// Moves from to to unless to exists, in any form; returns 0 or the errno value (EEXIST when to is taken).
int move_without_replacing(const std::filesystem::path& from, const std::filesystem::path& to);
// The same with link() and unlink(), for file systems that cannot rename without replacing.
int move_by_linking(const std::filesystem::path& from, const std::filesystem::path& to);

// The bytes a name may hold on the file system of folder (or of its nearest existing ancestor); 255 when unknown.
std::size_t name_limit(const std::filesystem::path& folder);

// fit_export_stem with the limit given.
std::string fit_stem(std::string_view stem, std::size_t name_max, std::span<const std::string> endings);

using BeforeMove = std::function<void(const std::filesystem::path& temporary, const std::filesystem::path& chosen)>;

std::expected<std::filesystem::path, EngineError> write_export(const std::filesystem::path& requested, Bytes content,
                                                               const BeforeMove& before_move);

}  // namespace tw::export_detail
