#pragma once
// read_text_snippet: the beginning of a text file that a run wrote inside the application data folder.

#include <cstdint>
#include <expected>
#include <string>

#include "shell/services.h"

namespace tw::shell {

// The first max_chars code points of the file's UTF-8 text (all of it when shorter), or the message the call is
// rejected with. Only files inside the application data folder are read.
std::expected<std::string, std::string> read_text_snippet(const std::string& path, std::uint64_t max_chars,
                                                          const ShellServices& services);

}  // namespace tw::shell
