/*
 * Builds engine errors of four kinds through named factory functions and formats them as text for
 * messages. I/O errors carry a path, and when they come from an errno value or error_code they
 * also carry that number and the system's text for it. error_text prefixes an I/O message with the
 * path and appends the OS code when there is one; every other kind shows its message alone.
 */
#include "lib/error/engine_error.h"

#include <cstring>
#include <string_view>
#include <utility>

#include "common/utf.h"

namespace tw {

namespace {

// The system's text for an errno value, without trailing white space.
std::string system_message(int code) {
    // Trailing white space is trimmed so the text can be followed directly by " (os error N)".
    std::string text = std::error_code(code, std::generic_category()).message();
    while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == '\r' || text.back() == '\t')) {
        text.pop_back();
    }
    return text;
}

}  // namespace

EngineError EngineError::io(std::filesystem::path path, const std::error_code& ec) {
    // Only the numeric value of ec is kept; its category is dropped and the number is read as an
    // errno value.
    return io(std::move(path), ec.value());
}

EngineError EngineError::io(std::filesystem::path path, int errno_value) {
    EngineError e;
    e.kind = EngineErrorKind::Io;
    e.path = std::move(path);
    e.os_code = errno_value;
    e.message = system_message(errno_value);
    return e;
}

// No OS code is set, so error_text adds no "(os error)" suffix.
EngineError EngineError::io_message(std::filesystem::path path, std::string message) {
    EngineError e;
    e.kind = EngineErrorKind::Io;
    e.path = std::move(path);
    e.message = std::move(message);
    return e;
}

EngineError EngineError::invalid_input(std::string message) {
    EngineError e;
    e.kind = EngineErrorKind::InvalidInput;
    e.message = std::move(message);
    return e;
}

EngineError EngineError::failed(std::string message) {
    EngineError e;
    e.kind = EngineErrorKind::Failed;
    e.message = std::move(message);
    return e;
}

EngineError EngineError::unsupported(std::string message) {
    EngineError e;
    e.kind = EngineErrorKind::Unsupported;
    e.message = std::move(message);
    return e;
}

std::string path_text(const std::filesystem::path& path) {
    // Linux paths are byte strings; bytes that are not UTF-8 become U+FFFD so every message stays valid UTF-8.
    std::string out;
    for (char32_t cp : utf8_to_utf32(path.native())) append_utf8(out, cp);
    return out;
}

std::string error_text(const EngineError& error) {
    if (error.kind != EngineErrorKind::Io) return error.message;
    std::string text = path_text(error.path);
    text += ": ";
    text += error.message;
    // For errno 2 on a path, the text becomes "<path>: <system message> (os error 2)"; a stored
    // code of 0 is still printed because only its presence is tested.
    if (error.os_code) {
        text += " (os error ";
        text += std::to_string(*error.os_code);
        text += ")";
    }
    return text;
}

}  // namespace tw
