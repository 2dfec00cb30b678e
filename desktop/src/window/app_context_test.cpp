// The application context: what the manifest and the page give the window, and the start-up thread.

#include "window/app_context.h"

#include <pthread.h>

#include <gtest/gtest.h>

#include <array>
#include <stdexcept>
#include <string>

#include "shell/manifest.h"

namespace tw::window {
namespace {

// The smallest page that passes: it holds the entry document, whose content is never checked.
const std::array<EmbeddedFile, 2> kPage{{{"index.html", "<!doctype html>"}, {"main.js", ""}}};
// A complete manifest for the tests that do not use the compiled-in files.
constexpr std::string_view kManifest = R"({"productName":"Tarnwick","identifier":"com.corvale.tarnwick","version":"1.0.9"})";

// Uses the real compiled-in manifest and page, so it pins the values the product ships with.
TEST(AppContext, TheWindowIsTheOneTheProductDescribes) {
    const AppContext context = assemble_app_context(shell::product_manifest_text(), embedded_page_files());
    EXPECT_EQ(context.window.label, "main");
    EXPECT_EQ(context.window.title, "Tarnwick");
    EXPECT_EQ(context.window.width, 960);
    EXPECT_EQ(context.window.height, 760);
    EXPECT_EQ(context.window.min_width, 720);
    EXPECT_EQ(context.window.min_height, 560);
    EXPECT_TRUE(context.window.resizable);
    EXPECT_TRUE(context.window.centred);
    EXPECT_EQ(context.window.entry_uri, "tarnwick://app/index.html");
    EXPECT_EQ(context.identifier, "com.corvale.tarnwick");
    EXPECT_EQ(context.version, "1.0.9");
}

TEST(AppContext, RefusesAManifestOrPageItCannotStandOn) {
    const std::array<EmbeddedFile, 1> no_entry{{{"main.js", ""}}};
    // Each case is refused for one reason: text that is not JSON, JSON that is not an object, a
    // missing, empty or numeric productName, and a page without index.html.
    const std::pair<std::string_view, std::span<const EmbeddedFile>> refused[] = {
        {"{not json", kPage},
        {"[]", kPage},
        {R"({"identifier":"com.corvale.tarnwick","version":"1.0.9"})", kPage},
        {R"({"productName":"","identifier":"com.corvale.tarnwick","version":"1.0.9"})", kPage},
        {R"({"productName":7,"identifier":"com.corvale.tarnwick","version":"1.0.9"})", kPage},
        {kManifest, no_entry},
    };
    for (const auto& [manifest, page] : refused) {
        EXPECT_THROW(assemble_app_context(manifest, page), std::exception) << manifest;
    }
    // The same kPage with a complete manifest is accepted, so each refusal above comes from its
    // manifest or page alone.
    EXPECT_EQ(assemble_app_context(kManifest, kPage).window.title, "Tarnwick");
}

TEST(StartupThread, RunsOnAStackOfAtLeastEightMebibytes) {
    std::size_t stack_bytes = 0;
    // The builder measures the stack of the thread it runs on, using pthread_getattr_np to read
    // the running thread's actual attributes.
    const auto context = assemble_on_startup_thread([&stack_bytes] {
        pthread_attr_t attributes;
        if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
            pthread_attr_getstacksize(&attributes, &stack_bytes);
            pthread_attr_destroy(&attributes);
        }
        return assemble_app_context(kManifest, kPage);
    });
    ASSERT_TRUE(context.has_value()) << context.error().detail;
    // The check is at least rather than equal, since the system may round the requested size up.
    EXPECT_GE(stack_bytes, 8u * 1024u * 1024u);
    EXPECT_EQ(context->window.title, "Tarnwick");
}

TEST(StartupThread, AnEscapingExceptionBecomesOneLine) {
    // There is one thrower per path: a std::exception's own text, a thrown int that reaches the
    // catch-all, and the JSON reader's failure, whose message contains "parse error".
    const std::pair<std::function<AppContext()>, std::string_view> throwers[] = {
        {[]() -> AppContext { throw std::runtime_error("the page has no index.html"); }, "the page has no index.html"},
        {[]() -> AppContext { throw 42; }, "an unknown exception"},
        {[] { return assemble_app_context("{broken", kPage); }, "parse error"},
    };
    for (const auto& [build, said] : throwers) {
        const auto context = assemble_on_startup_thread(build);
        ASSERT_FALSE(context.has_value());
        EXPECT_EQ(context.error().kind, StartupError::Kind::Aborted);
        const std::string line = startup_error_line(context.error());
        EXPECT_TRUE(line.starts_with("tarnwick-gui: the generated application context failed during creation: "))
            << line;
        EXPECT_NE(line.find(said), std::string::npos) << line;
        EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    }
}

// The error is built by hand rather than by making pthread_create fail. The system's text follows
// the fixed lead unchanged.
TEST(StartupThread, AThreadThatCannotBeCreatedIsSaidWithTheSystemsError) {
    const std::string line = startup_error_line({StartupError::Kind::ThreadNotCreated, "Resource temporarily unavailable (os error 11)"});
    EXPECT_EQ(line, "unable to create thread with 8MiB stack: Resource temporarily unavailable (os error 11)");
}

}  // namespace
}  // namespace tw::window
