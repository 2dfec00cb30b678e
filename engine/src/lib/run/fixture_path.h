#pragma once
// The synthetic fixture path of recover_file: a small text format that stands in for a Publisher document and
// yields a placeholder PDF, an RTF flow and, on request, a plain-text flow.

#include <expected>
#include <filesystem>
#include <string_view>

#include "common/byte_reader.h"
#include "lib/error/engine_error.h"
#include "lib/run/recover_file.h"

namespace tw {

// data begins with the fixture's magic line. In a preview nothing is written; the outcome reads the same.
std::expected<FileOutcome, EngineError> recover_fixture(std::string_view stem, const std::filesystem::path& export_dir,
                                                        bool extract_text, bool preview, Bytes data);

}  // namespace tw
