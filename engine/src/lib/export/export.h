#pragma once
// Writing export files without ever replacing an existing file: a taken name gets a numbered alternative, the
// content goes to a temporary file created exclusively in the same folder, and the temporary file is moved
// into place without replacing anything.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "common/byte_reader.h"
#include "lib/error/engine_error.h"

namespace tw {

// The stem every export name of one file is built from, cut at a whole UTF-8 character when needed so that the
// longest name its exports may take still fits the file-name limit of export_dir's file system: the stem, the
// longest of endings (what follows the stem in a requested name, such as ".docx" or "-img12.pict"), a numbered
// alternative's " (1000)" and a temporary file's ".partial-" with a process id. A stem whose names all fit is
// returned unchanged, so only a document with a very long name gets shorter export names.
std::string fit_export_stem(std::string_view stem, const std::filesystem::path& export_dir,
                            std::span<const std::string> endings);

// Writes content under requested (or its first free numbered alternative "stem (n).ext", n = 2..1000) and
// returns the path actually written. Only Io errors come back.
std::expected<std::filesystem::path, EngineError> write_export(const std::filesystem::path& requested, Bytes content);

// Creates path exclusively (failing when any entry of that name exists, a dangling link included, and never
// following a link) and writes content to it; a failed write removes the file again.
std::expected<void, EngineError> write_new_file(const std::filesystem::path& path, Bytes content);

// write_new_file for a temporary file named after this process ("... .partial-<pid>"). An entry of that name can
// only be left by an earlier run that died with the same process id, so it is removed (unlink removes a link
// itself, never its target) and the exclusive create is tried once more.
std::expected<void, EngineError> write_temporary_file(const std::filesystem::path& path, Bytes content);

}  // namespace tw
