#pragma once
// The five window commands by name: argument decoding and the call of each body, on the calling thread. The
// dispatcher runs this on its worker; tests call it directly.

#include <optional>
#include <string_view>

#include "shell/dispatch.h"
#include "shell/services.h"

namespace tw::shell {

// True for run_tarnwick, make_thumbnails, read_text_snippet, reveal_in_folder and discard_preview_staging
// (exact, case-sensitive).
bool is_command_name(std::string_view name);

// Decodes args_json (a JSON object) into the command's arguments and runs its body. A missing key or a value
// of the wrong type rejects the call with an argument error naming the command and the key, and the body does
// not run. Nothing when name is not a command.
std::optional<CommandAnswer> answer_command(std::string_view name, std::string_view args_json,
                                            const ShellServices& services);

}  // namespace tw::shell
