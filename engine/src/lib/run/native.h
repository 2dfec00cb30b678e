#pragma once
// Recovery of a genuine Publisher document already in memory: parse it, refuse it when nothing at all could be
// read, write its exports and say what was found.

#include <expected>
#include <filesystem>
#include <string_view>

#include "common/byte_reader.h"
#include "lib/error/engine_error.h"
#include "lib/run/recover_file.h"

namespace tw {

// data starts with the compound-file signature. In a preview only the picture files are written; the outcome
// is computed the same way in both modes.
std::expected<FileOutcome, EngineError> recover_native(std::string_view stem, const std::filesystem::path& export_dir,
                                                       bool extract_text, bool preview, Bytes data);

}  // namespace tw
