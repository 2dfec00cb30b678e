#pragma once
// What the page's scheme answers, decided without a display: the request's address in, one of the compiled-in
// files (with its content type) or an error text out. Every answer carries the same response headers.

#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "window/embedded_page.h"

namespace tw::window {

struct PageResponse {
    std::string_view content_type;
    std::string_view body;
};

// "tarnwick://app/<path>", an optional query or fragment ignored; the bare root is the entry document. Any other
// scheme or host, and any path that is not exactly a compiled-in file, is an error naming the address.
std::expected<PageResponse, std::string> resolve_page_request(std::string_view uri,
                                                              std::span<const EmbeddedFile> files);

// The content type a page file is served with, chosen by its extension.
std::string_view page_content_type(std::string_view path);

// The headers every answer of the scheme carries: the content security policy first.
std::span<const std::pair<std::string_view, std::string_view>> page_response_headers();

// True for an address the web view may navigate to: the page's own scheme and host.
bool is_page_address(std::string_view uri);

}  // namespace tw::window
