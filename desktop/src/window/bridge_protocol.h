#pragma once
// The protocol between the page and the window, in one place.
//
// The page calls   window.webkit.messageHandlers.tw.postMessage({cmd: "<name>", args: {...}})
// and the Promise it gets back resolves with ONE JSON string, never rejects:
//     {"ok":true,"value":<the command's JSON value>}     or     {"ok":false,"error":"<plain message text>"}
// The page's small wrapper parses it and resolves with the value or rejects with the plain text.
//
// - `cmd` must be a text; `args` is the command's argument object (absent or null: an empty object).
//   A message that is not an object with a text `cmd` is answered with an error, as is a name that is neither
//   "open_dialog" nor one of the dispatcher's commands.
// - "open_dialog" is the window's own: args {"directory": bool, "multiple": false,
//   "filters": [{"name": text, "extensions": [texts]}]}; answered on the main thread with the chosen path (a
//   text) or null when the dialog was cancelled.
// - Every other command goes to the command dispatcher, which answers from a worker; the answer is handed
//   back to the main loop and returned to the page there.
// - Dropped files reach the page only as the window event "tarnwick-drag" whose detail is
//   {"kind": "enter"|"over"|"drop"|"leave", "paths": [texts]} (see drag_payload.h).

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/dispatch.h"

namespace tw::window {

struct BridgeCall {
    std::string cmd;
    std::string args_json;  // a JSON value; "{}" when the page sent none
};

std::expected<BridgeCall, std::string> parse_bridge_message(std::string_view message_json);

// The one JSON string the page's Promise resolves with. A success with an empty value is answered as null.
std::string encode_answer(const shell::CommandAnswer& answer);
std::string encode_value(std::string_view value_json);
std::string encode_error(std::string_view text);

std::string unknown_command_text(std::string_view cmd);

// A JSON text of the given UTF-8 text, or nothing when the text is not valid UTF-8 (a file name on disk may
// not be; passing it on altered would name another file).
std::optional<std::string> json_text(std::string_view text);

struct DialogFilter {
    std::string name;
    std::vector<std::string> patterns;  // one per extension, in any letter case
};

struct DialogRequest {
    bool directory = false;
    std::vector<DialogFilter> filters;
};

std::expected<DialogRequest, std::string> parse_dialog_request(std::string_view args_json);

// The file-name pattern for one extension ("pub" or ".pub"): "*.[pP][uU][bB]". Characters that patterns treat
// specially are matched literally. An empty extension gives nothing.
std::optional<std::string> extension_pattern(std::string_view extension);

// The value answered for the dialog: the chosen path as a JSON text, "null" when cancelled, or an error text.
std::expected<std::string, std::string> chosen_path_value(const std::optional<std::string>& path);

}  // namespace tw::window
