#pragma once
// The page's files as compiled into the executable (generated at build time by desktop/web/CMakeLists.txt).

#include <span>
#include <string_view>

namespace tw::window {

struct EmbeddedFile {
    std::string_view path;  // relative to the page's root, e.g. "index.html" or "manifest.js"
    std::string_view bytes;
};

// Every page file, sorted by path, followed by manifest.js (the product manifest as a module).
std::span<const EmbeddedFile> embedded_page_files();

}  // namespace tw::window
