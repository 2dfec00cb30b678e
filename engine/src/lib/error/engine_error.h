#pragma once
// The recovery engine's error value. Every engine operation that can fail returns one; the callers of the run
// show it with error_text().

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace tw {

enum class EngineErrorKind { Io, InvalidInput, Failed, Unsupported };

struct EngineError {
    EngineErrorKind kind = EngineErrorKind::Failed;
    // Io only: the path concerned.
    std::filesystem::path path;
    // Io only: the operating-system error code, when there is one.
    std::optional<int> os_code;
    // Io: the system's message for os_code, or the failure's own message when there is no code.
    // The other kinds: their message.
    std::string message;

    static EngineError io(std::filesystem::path path, const std::error_code& ec);
    static EngineError io(std::filesystem::path path, int errno_value);
    static EngineError io_message(std::filesystem::path path, std::string message);
    static EngineError invalid_input(std::string message);
    static EngineError failed(std::string message);
    static EngineError unsupported(std::string message);
};

// The error's display text: for Io "{path}: {system message} (os error {code})" (or the failure's own message
// when it carries no code), for the others their message.
std::string error_text(const EngineError& error);

// A path as UTF-8 text, as written in messages and the report.
std::string path_text(const std::filesystem::path& path);

}  // namespace tw
