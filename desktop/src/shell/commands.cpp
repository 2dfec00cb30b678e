/*
 * Turns a named window command with a JSON argument text into one answer. answer_command finds the
 * command in a fixed table, parses the arguments only for commands that take them, and hands the
 * body an ArgumentReader. Each body reads all its keys first, then checks the reader's error once,
 * and on failure rejects before calling the service. A service result becomes a success holding
 * JSON text, or a rejection holding the service's message, through answer_of.
 */
#include "shell/commands.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cstdint>
#include <expected>
#include <limits>
#include <string>
#include <vector>

#include "common/text_format.h"
#include "shell/json_text.h"
#include "shell/reveal.h"
#include "shell/run_command.h"
#include "shell/shell_texts.h"
#include "shell/snippet.h"
#include "shell/staging.h"
#include "shell/thumbnails.h"

namespace tw::shell {

namespace {

using nlohmann::json;

// Reads the arguments of one call by key; the first failure is kept and names the command and the key.
class ArgumentReader {
public:
    // Stores a view of the command name and a reference to the JSON, so both must outlive the
    // reader; answer_command keeps them alive for the body's whole call.
    ArgumentReader(std::string_view command, const json& args) : command_(command), args_(args) {}

    // A missing key records the missing-argument error and a non-string records kArgNotText; both
    // return an empty string, which the body must not use once error() is set.
    std::string text(std::string_view key) {
        const json* value = find(key);
        if (value == nullptr) return {};
        if (!value->is_string()) {
            fail(texts::kArgNotText, key);
            return {};
        }
        return value->get<std::string>();
    }

    // Only an explicit JSON null gives nullopt without an error. An absent key still goes through
    // find, which records it as missing.
    std::optional<std::string> text_or_null(std::string_view key) {
        const json* value = find(key);
        if (value == nullptr || value->is_null()) return std::nullopt;
        if (!value->is_string()) {
            fail(texts::kArgNotTextOrNull, key);
            return std::nullopt;
        }
        return value->get<std::string>();
    }

    std::vector<std::string> texts(std::string_view key) {
        const json* value = find(key);
        if (value == nullptr) return {};
        std::vector<std::string> list;
        // The whole value must be an array of strings: an empty array passes, while one number
        // among the items rejects the key and returns an empty list.
        const bool all_texts = value->is_array() && std::all_of(value->begin(), value->end(),
                                                                [](const json& item) { return item.is_string(); });
        if (!all_texts) {
            fail(texts::kArgNotTexts, key);
            return list;
        }
        for (const json& item : *value) list.push_back(item.get<std::string>());
        return list;
    }

    // A whole number from 0 to max: never negative, never written as a fraction or with an exponent.
    std::uint64_t whole_number(std::string_view key, std::uint64_t max, std::string_view message) {
        const json* value = find(key);
        if (value == nullptr) return 0;
        // An unsigned number up to max is taken; 4294967296 for maxEdge exceeds the 32-bit limit
        // 4294967295 and fails.
        if (value->is_number_unsigned() && value->get<std::uint64_t>() <= max) return value->get<std::uint64_t>();
        // A signed integer passes only when it is zero, so -5 fails. A fraction such as 240.0
        // matches neither branch and also fails.
        if (value->is_number_integer() && !value->is_number_unsigned() && value->get<std::int64_t>() == 0) return 0;
        fail(message, key);
        return 0;
    }

    const std::optional<std::string>& error() const { return error_; }

private:
    // Recording the missing key here gives every reader method the same missing-argument error.
    const json* find(std::string_view key) {
        const auto found = args_.find(key);
        if (found == args_.end()) {
            fail(texts::kArgMissing, key);
            return nullptr;
        }
        return &*found;
    }

    void fail(std::string_view pattern, std::string_view key) {
        // Only the first failure is kept, so the message names the first bad key in the order the
        // body reads them.
        if (!error_) error_ = fill_text(pattern, {command_, key});
    }

    std::string_view command_;
    const json& args_;
    std::optional<std::string> error_;
};

// A success carries the value as JSON text with no message; a rejection carries only the message.
CommandAnswer success(std::string value_json) { return {true, std::move(value_json), {}}; }
CommandAnswer rejection(std::string message) { return {false, {}, std::move(message)}; }

template <typename T, typename ToJson>
CommandAnswer answer_of(const std::expected<T, std::string>& result, ToJson to_json) {
    if (!result) return rejection(result.error());
    return success(to_json(*result));
}

// A service that returns nothing answers with the JSON text null.
CommandAnswer answer_of(const std::expected<void, std::string>& result) {
    if (!result) return rejection(result.error());
    return success("null");
}

CommandAnswer run_command(ArgumentReader& args, const ShellServices& services) {
    RunRequest request;
    // All three keys are read before the one error check, and exportDir may be null. A missing
    // phase is reported only if inputPath and exportDir were fine.
    request.input_path = args.text("inputPath");
    request.export_dir = args.text_or_null("exportDir");
    request.phase = args.text("phase");
    if (args.error()) return rejection(*args.error());
    return answer_of(run_tarnwick(request, services), run_result_json);
}

CommandAnswer thumbnails_command(ArgumentReader& args, const ShellServices& services) {
    const std::vector<std::string> paths = args.texts("paths");
    // The reader's limit is the 32-bit maximum, so the value always fits the cast.
    const auto max_edge = static_cast<std::uint32_t>(
        args.whole_number("maxEdge", std::numeric_limits<std::uint32_t>::max(), texts::kArgNotU32));
    if (args.error()) return rejection(*args.error());
    return answer_of(make_thumbnails(paths, max_edge, services), thumbnails_json);
}

CommandAnswer snippet_command(ArgumentReader& args, const ShellServices& services) {
    const std::string path = args.text("path");
    const std::uint64_t max_chars =
        args.whole_number("maxChars", std::numeric_limits<std::uint64_t>::max(), texts::kArgNotU64);
    if (args.error()) return rejection(*args.error());
    return answer_of(read_text_snippet(path, max_chars, services),
                     [](const std::string& text) { return json_text(OrderedJson(text)); });
}

CommandAnswer reveal_command(ArgumentReader& args, const ShellServices& services) {
    const std::string path = args.text("path");
    if (args.error()) return rejection(*args.error());
    return answer_of(reveal_in_folder(path, services));
}

// This command takes no arguments; its reader is built over an empty object and left unused.
CommandAnswer discard_command(ArgumentReader&, const ShellServices& services) {
    return answer_of(discard_preview_staging(services));
}

struct Command {
    std::string_view name;
    bool takes_arguments;
    // When takes_arguments is false, args_json is never parsed, so any text is accepted for that
    // command.
    CommandAnswer (*body)(ArgumentReader&, const ShellServices&);
};

constexpr std::array<Command, 5> kCommands = {{
    {"run_tarnwick", true, run_command},
    {"make_thumbnails", true, thumbnails_command},
    {"read_text_snippet", true, snippet_command},
    {"reveal_in_folder", true, reveal_command},
    {"discard_preview_staging", false, discard_command},
}};

// A linear, exact, case-sensitive search of the five names; is_command_name relies on it too.
const Command* find_command(std::string_view name) {
    for (const Command& command : kCommands) {
        if (command.name == name) return &command;
    }
    return nullptr;
}

}  // namespace

bool is_command_name(std::string_view name) { return find_command(name) != nullptr; }

std::optional<CommandAnswer> answer_command(std::string_view name, std::string_view args_json,
                                            const ShellServices& services) {
    const Command* command = find_command(name);
    // An unknown name gives nothing rather than a rejection, which lets the caller tell it apart
    // from a bad call.
    if (command == nullptr) return std::nullopt;
    // Starts as an empty object, so a command without arguments still gets a reader over a valid
    // object.
    json args = json::object();
    if (command->takes_arguments) {
        // Parsing with exceptions turned off yields a discarded value on bad text. That value is
        // not an object, so it is rejected just like valid JSON that is not an object, such as [].
        args = json::parse(args_json, nullptr, false);
        if (!args.is_object()) return rejection(fill_text(texts::kArgsNotObject, {command->name}));
    }
    ArgumentReader reader(command->name, args);
    return command->body(reader, services);
}

}  // namespace tw::shell
