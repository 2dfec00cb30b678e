#pragma once
// Recovery of a genuine Publisher document already in memory: parse it, refuse it when nothing at all could be
// read, write its exports and say what was found.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/byte_reader.h"
#include "lib/error/engine_error.h"
#include "lib/run/recover_file.h"
#include "lib/run/run_internal.h"
#include "mspub/model/model.h"

namespace tw {

// data starts with the compound-file signature. It is released as soon as it is parsed (the parsed publication
// holds copies of what it needs), so a large file's bytes are not held beside its largest output. In a preview
// only the picture files are written; the outcome is computed the same way in both modes.
std::expected<FileOutcome, EngineError> recover_native(std::string_view stem, const std::filesystem::path& export_dir,
                                                       bool extract_text, bool preview,
                                                       run_detail::InputBuffer&& data);

// The steps of the native path that its tests reach into.

// At least one story with a character that is not white space, or any picture or picture failure.
bool is_readable_publication(const ParsedPublication& publication);

// "{stem}-img{k:02}.{extension}".
std::string picture_file_name(std::string_view stem, std::uint64_t k, PictureKind kind);

// What follows the stem in each name the file's exports may take, for fit_export_stem.
std::vector<std::string> native_export_endings(const ParsedPublication& publication);

// The line of the one-page summary PDF written when no page could be rebuilt.
std::string native_placeholder_line(const ParsedPublication& publication);

}  // namespace tw
