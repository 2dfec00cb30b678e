#pragma once
// The fixed texts and names of the window mode.

#include <string_view>

namespace tw::window_texts {

// The page is served from this scheme and host only; everything else is refused.
inline constexpr std::string_view kScheme = "tarnwick";
inline constexpr std::string_view kPageOrigin = "tarnwick://app";
inline constexpr std::string_view kPageRoot = "tarnwick://app/";
inline constexpr std::string_view kEntryDocument = "index.html";

// The same policy stands in the entry document's meta tag. The bridge needs no network origin, so connect-src
// is 'self' alone. frame-ancestors works only as a header.
inline constexpr std::string_view kContentSecurityPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
    "font-src 'self' data:; object-src 'none'; base-uri 'self'; frame-ancestors 'none'; connect-src 'self'";

inline constexpr std::string_view kPageFileNotFound = "the page has no file at ";

// The bridge.
inline constexpr std::string_view kMessageHandler = "tw";
inline constexpr std::string_view kOpenDialogCommand = "open_dialog";
inline constexpr std::string_view kNotACall =
    "the window could not read this call: it must be an object with the command's name as a text \"cmd\"";
inline constexpr std::string_view kUnknownCommandBefore = "the window has no command named \"";
inline constexpr std::string_view kUnknownCommandAfter = "\" (command not found)";
inline constexpr std::string_view kBadDialogArguments =
    "the open dialog could not read its arguments: \"directory\" and \"multiple\" must be true or false, and "
    "\"filters\" a list of objects with a text \"name\" and a list of texts \"extensions\"";
inline constexpr std::string_view kMultipleNotOffered =
    "the open dialog chooses one item at a time; it was asked for several";
inline constexpr std::string_view kPathNotText =
    "the chosen item's path cannot be passed on, because it is not valid UTF-8 text; please rename it or move "
    "it to a folder whose name has only ordinary letters";
inline constexpr std::string_view kDialogBusy = "an open dialog is already showing";
// Dialog titles (each used as a C string: the literals end with their terminating zero).
inline constexpr std::string_view kFileDialogTitle = "Open";
inline constexpr std::string_view kFolderDialogTitle = "Choose a folder";

// Drag and drop reaches the page as this event on its window.
inline constexpr std::string_view kDragEvent = "tarnwick-drag";

// Start-up.
inline constexpr std::string_view kStartupFailed =
    "tarnwick-gui: the generated application context failed during creation: ";
inline constexpr std::string_view kThreadFailed = "unable to create thread with 8MiB stack: ";
inline constexpr std::string_view kGuiFailed = "error while running the tarnwick GUI: ";
inline constexpr std::string_view kNoDisplayNamed = "cannot open the display ";
inline constexpr std::string_view kNoDisplayAtAll =
    "no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)";
inline constexpr std::string_view kCliHint = "; the command-line mode (--tarnwick-run) needs none";

// The switch for end-to-end tests: when this variable is "1", the page's console goes to standard output and
// WebKit's WebDriver may drive the window.
inline constexpr std::string_view kTestHooksVariable = "TARNWICK_TEST_HOOKS";
inline constexpr std::string_view kTestLinePrefix = "tarnwick-test: ";
inline constexpr std::string_view kAutomationVariable = "WEBKIT_INSPECTOR_SERVER";

}  // namespace tw::window_texts
