// The page's scheme: which address gives which compiled-in file, and the headers every answer carries.

#include "window/page_scheme.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "shell/manifest.h"
#include "window/embedded_page.h"

namespace tw::window {
namespace {

// Four files, covering each served extension and one nested path, so resolution is tested apart
// from the generated table.
const std::array<EmbeddedFile, 4> kFiles{{
    {"index.html", "<!doctype html>"},
    {"main.js", "import './ui/screens.js';"},
    {"style.css", "body{}"},
    {"ui/screens.js", "export {};"},
}};

// One address and what it must give; when body is empty, content_type is not checked.
struct RequestCase {
    std::string_view uri;
    std::optional<std::string_view> body;  // nothing: an error
    std::string_view content_type;
};

// Covers the root forms, query and fragment stripping and nested paths. Also covers each way an
// address can miss: wrong case, dot segments, doubled or trailing slashes, another host or scheme,
// and the empty address.
TEST(PageScheme, AddressesGiveExactlyTheirFiles) {
    const RequestCase cases[] = {
        {"tarnwick://app/index.html", "<!doctype html>", "text/html"},
        {"tarnwick://app/", "<!doctype html>", "text/html"},
        {"tarnwick://app", "<!doctype html>", "text/html"},
        {"tarnwick://app/main.js", "import './ui/screens.js';", "text/javascript"},
        {"tarnwick://app/main.js?v=2#top", "import './ui/screens.js';", "text/javascript"},
        {"tarnwick://app/style.css", "body{}", "text/css"},
        {"tarnwick://app/ui/screens.js", "export {};", "text/javascript"},
        {"tarnwick://app/missing.js", std::nullopt, ""},
        {"tarnwick://app/Index.html", std::nullopt, ""},
        {"tarnwick://app/ui/../main.js", std::nullopt, ""},
        {"tarnwick://app//main.js", std::nullopt, ""},
        {"tarnwick://app/main.js/", std::nullopt, ""},
        {"tarnwick://other/index.html", std::nullopt, ""},
        {"tarnwick://application/index.html", std::nullopt, ""},
        {"https://app/index.html", std::nullopt, ""},
        {"", std::nullopt, ""},
    };
    for (const RequestCase& c : cases) {
        SCOPED_TRACE(std::string(c.uri));
        const auto response = resolve_page_request(c.uri, kFiles);
        if (!c.body) {
            ASSERT_FALSE(response.has_value());
            // Every error must quote the address asked for; for the empty address find returns 0,
            // so that case holds without content.
            EXPECT_NE(response.error().find(c.uri), std::string::npos) << response.error();
            continue;
        }
        ASSERT_TRUE(response.has_value()) << response.error();
        EXPECT_EQ(response->body, *c.body);
        EXPECT_EQ(response->content_type, c.content_type);
    }
}

TEST(PageScheme, OnlyThePagesOwnOriginMayBeNavigatedTo) {
    const std::pair<std::string_view, bool> cases[] = {
        {"tarnwick://app/index.html", true},
        {"tarnwick://app/", true},
        {"tarnwick://app", true},
        {"tarnwick://app#section", true},
        {"tarnwick://app.example.com/index.html", false},
        {"tarnwick://apple/", false},
        {"tarnwick://", false},
        {"https://example.com/", false},
        {"file:///etc/passwd", false},
        {"about:blank", false},
        {"data:text/html,<p>hi</p>", false},
        {"javascript:alert(1)", false},
    };
    for (const auto& [uri, allowed] : cases) EXPECT_EQ(is_page_address(uri), allowed) << uri;
}

TEST(PageScheme, EveryAnswerCarriesThePolicyAndNoSniffing) {
    const auto headers = page_response_headers();
    ASSERT_FALSE(headers.empty());
    // Both the position and the exact policy text are checked, so changing the list order or the
    // policy constant fails here.
    EXPECT_EQ(headers[0].first, "Content-Security-Policy");
    EXPECT_EQ(headers[0].second,
              "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
              "font-src 'self' data:; object-src 'none'; base-uri 'self'; frame-ancestors 'none'; "
              "connect-src 'self'");
    bool nosniff = false;
    // Searched rather than indexed, so only the policy's position in the list is fixed.
    for (const auto& [name, value] : headers) nosniff = nosniff || (name == "X-Content-Type-Options" && value == "nosniff");
    EXPECT_TRUE(nosniff);
}

TEST(PageScheme, UnknownExtensionsAreNotGivenAScriptType) {
    EXPECT_EQ(page_content_type("notes.txt"), "application/octet-stream");
    // ends_with(".js") does not match "script.js.map", and the bare name "js" lacks the dot.
    EXPECT_EQ(page_content_type("script.js.map"), "application/octet-stream");
    EXPECT_EQ(page_content_type("js"), "application/octet-stream");
}

// An unopenable path leaves the buffer unopened, nothing is inserted and the result is empty,
// which the caller's ASSERT_FALSE catches.
std::string read_file(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The generated table: the page's entry document is there, no test file is, and manifest.js is the product
// manifest itself, so the page and the shell cannot disagree about it.
TEST(EmbeddedPage, ServesTheEntryDocumentAndTheManifestFromItsOneSource) {
    // TW_PRODUCT_JSON names the product's JSON file, and the manifest text must equal its bytes
    // exactly.
    const std::string product_json = read_file(TW_PRODUCT_JSON);
    ASSERT_FALSE(product_json.empty());
    EXPECT_EQ(shell::product_manifest_text(), product_json);

    const auto index = resolve_page_request("tarnwick://app/index.html", embedded_page_files());
    ASSERT_TRUE(index.has_value());
    EXPECT_NE(index->body.find("<html"), std::string_view::npos);

    const auto manifest = resolve_page_request("tarnwick://app/manifest.js", embedded_page_files());
    ASSERT_TRUE(manifest.has_value());
    EXPECT_EQ(manifest->content_type, "text/javascript");
    // The expected body is the JSON with trailing newlines and spaces removed, wrapped as one
    // exported constant and a final newline.
    std::string trimmed = product_json;
    while (!trimmed.empty() && (trimmed.back() == '\n' || trimmed.back() == ' ')) trimmed.pop_back();
    EXPECT_EQ(manifest->body, "export const manifest = " + trimmed + ";\n");

    for (const EmbeddedFile& file : embedded_page_files()) {
        // Each path is checked against every test-file and dependency-folder marker, and must end
        // in one of the three extensions page_content_type knows.
        for (std::string_view excluded : {".test.js", "_test.js", "-test.js", ".spec.js", "test/", "node_modules/"}) {
            EXPECT_EQ(file.path.find(excluded), std::string_view::npos) << file.path;
        }
        EXPECT_TRUE(file.path.ends_with(".html") || file.path.ends_with(".js") || file.path.ends_with(".css"))
            << file.path;
    }
}

}  // namespace
}  // namespace tw::window
