#pragma once
// The application context of the window mode: the window's settings, the page's files and the identity read
// from the product manifest. It is assembled on a start-up thread of its own with an 8 MiB stack, joined at
// once; nothing here needs a display.

#include <expected>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "window/embedded_page.h"

namespace tw::window {

struct WindowSettings {
    std::string label = "main";
    std::string title;  // the manifest's productName
    int width = 960;
    int height = 760;
    int min_width = 720;
    int min_height = 560;
    bool resizable = true;
    bool centred = true;
    std::string entry_uri;  // index.html of the page's scheme
};

struct AppContext {
    WindowSettings window;
    std::string identifier;
    std::string version;
    std::span<const EmbeddedFile> page_files;
};

// Throws std::runtime_error (with a plain reason) when the manifest lacks the identity or the page lacks its
// entry document.
AppContext assemble_app_context(std::string_view manifest_json, std::span<const EmbeddedFile> page_files);

inline constexpr std::size_t kStartupStackBytes = 8u * 1024u * 1024u;

struct StartupError {
    enum class Kind { ThreadNotCreated, Aborted };
    Kind kind = Kind::Aborted;
    std::string detail;  // the system's error, or what the escaping exception said
};

// Runs build on a new thread with a kStartupStackBytes stack and waits for it at once. Any exception escaping
// build is caught on that thread and reported as Aborted.
std::expected<AppContext, StartupError> assemble_on_startup_thread(const std::function<AppContext()>& build);

// The one line written to standard error for a start-up failure (without the line feed).
std::string startup_error_line(const StartupError& error);

}  // namespace tw::window
