#pragma once
// The steps of write_export that its tests reach into: the numbered names, the move that never replaces, and
// a hook that runs between writing the temporary file and moving it, where another writer may have struck.

#include <expected>
#include <filesystem>
#include <functional>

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

using BeforeMove = std::function<void(const std::filesystem::path& temporary, const std::filesystem::path& chosen)>;

std::expected<std::filesystem::path, EngineError> write_export(const std::filesystem::path& requested, Bytes content,
                                                               const BeforeMove& before_move);

}  // namespace tw::export_detail
