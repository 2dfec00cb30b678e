/*
 * Maps a request address on the page's scheme to one compiled-in file and its content type,
 * decides which addresses the view may navigate to, and holds the fixed response headers.
 * resolve_page_request first drops any query or fragment. It then turns the bare origin or the
 * root into the entry document, or else takes what follows the root as an exact path. Finally it
 * scans the given file list for that path, and page_content_type picks the file's type by its
 * extension.
 */
#include "window/page_scheme.h"

#include <array>

#include "window/window_texts.h"

namespace tw::window {
namespace {

struct TypeByExtension {
    std::string_view extension;
    std::string_view content_type;
};

// Module scripts are refused unless served with a JavaScript type, so the table is exact rather than sniffed.
constexpr std::array kContentTypes{
    TypeByExtension{".html", "text/html"},
    TypeByExtension{".js", "text/javascript"},
    TypeByExtension{".css", "text/css"},
};
constexpr std::string_view kOctetStream = "application/octet-stream";

const std::array<std::pair<std::string_view, std::string_view>, 4> kHeaders{{
    {"Content-Security-Policy", window_texts::kContentSecurityPolicy},
    {"X-Content-Type-Options", "nosniff"},
    {"Cache-Control", "no-store"},
    {"Referrer-Policy", "no-referrer"},
}};

std::string_view without_query_or_fragment(std::string_view uri) {
    // find_first_of gives npos when neither '?' nor '#' occurs, and substr(0, npos) then keeps the
    // whole address.
    return uri.substr(0, uri.find_first_of("?#"));
}

}  // namespace

bool is_page_address(std::string_view uri) {
    return uri.starts_with(window_texts::kPageRoot) || without_query_or_fragment(uri) == window_texts::kPageOrigin;
}

std::string_view page_content_type(std::string_view path) {
    for (const TypeByExtension& entry : kContentTypes) {
        if (path.ends_with(entry.extension)) return entry.content_type;
    }
    return kOctetStream;
}

std::span<const std::pair<std::string_view, std::string_view>> page_response_headers() { return kHeaders; }

std::expected<PageResponse, std::string> resolve_page_request(std::string_view uri,
                                                              std::span<const EmbeddedFile> files) {
    const std::string_view address = without_query_or_fragment(uri);
    std::string_view path;
    if (address == window_texts::kPageOrigin || address == window_texts::kPageRoot) {
        path = window_texts::kEntryDocument;
    } else if (address.starts_with(window_texts::kPageRoot)) {
        // The remainder is compared as it stands, with no case folding and no collapsing of "//"
        // or "..", so "ui/../main.js" finds nothing.
        path = address.substr(window_texts::kPageRoot.size());
    } else {
        return std::unexpected(std::string(window_texts::kPageFileNotFound) + std::string(uri));
    }
    for (const EmbeddedFile& file : files) {
        if (file.path == path) return PageResponse{page_content_type(path), file.bytes};
    }
    return std::unexpected(std::string(window_texts::kPageFileNotFound) + std::string(uri));
}

}  // namespace tw::window
