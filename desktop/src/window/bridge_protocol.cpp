/*
 * Converts between the page's JSON messages and native values, with nlohmann::json doing all
 * parsing and quoting. An incoming message becomes a command name plus its argument JSON, and the
 * dialog's arguments are checked into a DialogRequest whose extensions become case-insensitive
 * file-name patterns. Answers are wrapped as ok/value or ok/error objects, and a chosen path is
 * quoted by json_text before it goes to encode_value. Bad input is reported through std::optional
 * or std::expected rather than by exceptions.
 */
#include "window/bridge_protocol.h"

#include <nlohmann/json.hpp>

#include "window/window_texts.h"

namespace tw::window {
namespace {

using nlohmann::json;

std::optional<json> parse_json(std::string_view text) {
    json value = json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

// Only ASCII A-Z and a-z change, and every other byte passes through, including each byte above
// 0x7F of a UTF-8 character, so the result never depends on the locale.
char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

// Escaping every non-ASCII character keeps the output pure ASCII. The strict default handler
// throws type_error on invalid UTF-8, so a path with a stray byte is refused rather than quoted in
// altered form.
std::optional<std::string> json_text(std::string_view text) {
    try {
        return json(std::string(text)).dump(-1, ' ', /*ensure_ascii=*/true);
    } catch (const json::type_error&) {
        return std::nullopt;  // not valid UTF-8
    }
}

// A non-object, or a cmd that is missing or not a string, gets the same refusal text. An empty
// name passes here, and judging the name is left to the caller.
std::expected<BridgeCall, std::string> parse_bridge_message(std::string_view message_json) {
    const std::optional<json> message = parse_json(message_json);
    if (!message || !message->is_object()) return std::unexpected(std::string(window_texts::kNotACall));
    const auto cmd = message->find("cmd");
    if (cmd == message->end() || !cmd->is_string()) return std::unexpected(std::string(window_texts::kNotACall));
    BridgeCall call{cmd->get<std::string>(), "{}"};
    const auto args = message->find("args");
    // Any other non-null args, even [1,2], is re-dumped compactly for the command to judge, and
    // object keys come back in sorted order.
    if (args != message->end() && !args->is_null()) call.args_json = args->dump();
    return call;
}

// value_json is spliced in unchecked, so it must already be one JSON value. The reserve is the
// 19-character prefix plus the closing brace plus 4 for null: 19 + 1 + 4 = 24.
std::string encode_value(std::string_view value_json) {
    std::string out;
    out.reserve(value_json.size() + 24);
    out += R"({"ok":true,"value":)";
    out += value_json.empty() ? std::string_view("null") : value_json;
    out += '}';
    return out;
}

// Unlike json_text, valid non-ASCII text stays raw UTF-8 and the replace handler cannot fail, so
// every error text can be sent.
std::string encode_error(std::string_view text) {
    // A message may quote a path that is not valid UTF-8; it is still shown, with the bad bytes replaced.
    const std::string quoted =
        json(std::string(text)).dump(-1, ' ', /*ensure_ascii=*/false, json::error_handler_t::replace);
    return R"({"ok":false,"error":)" + quoted + '}';
}

std::string encode_answer(const shell::CommandAnswer& answer) {
    return answer.ok ? encode_value(answer.value_json) : encode_error(answer.error);
}

std::string unknown_command_text(std::string_view cmd) {
    std::string text(window_texts::kUnknownCommandBefore);
    text += cmd;
    text += window_texts::kUnknownCommandAfter;
    return text;
}

// Drops at most one leading dot. Letters become two-case brackets, pattern metacharacters become
// one-character brackets, and everything else stays literal. For example, "Tar.gz" gives
// "*.[tT][aA][rR].[gG][zZ]", while "" and "." give nothing.
std::optional<std::string> extension_pattern(std::string_view extension) {
    if (extension.starts_with('.')) extension.remove_prefix(1);
    if (extension.empty()) return std::nullopt;
    std::string pattern = "*.";
    for (const char c : extension) {
        if (ascii_lower(c) != ascii_upper(c)) {
            pattern += '[';
            pattern += ascii_lower(c);
            pattern += ascii_upper(c);
            pattern += ']';
        } else if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\') {
            pattern += '[';  // a bracket of one character matches it literally
            // In "[]]" and "[[]" the bracket right after '[' is literal, so each one matches only
            // that single character.
            pattern += c;
            pattern += ']';
        } else {
            pattern += c;
        }
    }
    return pattern;
}

// Every field is optional, null counts as absent, and unknown keys are ignored. The first wrong
// type returns the general refusal, while "multiple": true gets its own text.
std::expected<DialogRequest, std::string> parse_dialog_request(std::string_view args_json) {
    const auto bad = [] { return std::unexpected(std::string(window_texts::kBadDialogArguments)); };
    const std::optional<json> args = parse_json(args_json);
    if (!args || !args->is_object()) return bad();
    DialogRequest request;
    if (const auto it = args->find("directory"); it != args->end() && !it->is_null()) {
        if (!it->is_boolean()) return bad();
        request.directory = it->get<bool>();
    }
    if (const auto it = args->find("multiple"); it != args->end() && !it->is_null()) {
        if (!it->is_boolean()) return bad();
        if (it->get<bool>()) return std::unexpected(std::string(window_texts::kMultipleNotOffered));
    }
    if (const auto it = args->find("filters"); it != args->end() && !it->is_null()) {
        if (!it->is_array()) return bad();
        for (const json& filter : *it) {
            if (!filter.is_object()) return bad();
            const auto name = filter.find("name");
            const auto extensions = filter.find("extensions");
            if (name == filter.end() || !name->is_string() || extensions == filter.end() || !extensions->is_array()) {
                return bad();
            }
            DialogFilter out{name->get<std::string>(), {}};
            for (const json& extension : *extensions) {
                if (!extension.is_string()) return bad();
                // An extension that yields no pattern is skipped, yet its filter is still added
                // and may end up with no patterns.
                if (auto pattern = extension_pattern(extension.get<std::string>())) out.patterns.push_back(*pattern);
            }
            request.filters.push_back(std::move(out));
        }
    }
    return request;
}

std::expected<std::string, std::string> chosen_path_value(const std::optional<std::string>& path) {
    if (!path) return std::string("null");
    if (auto text = json_text(*path)) return *std::move(text);
    return std::unexpected(std::string(window_texts::kPathNotText));
}

}  // namespace tw::window
