// What a drag tells the page: the script is built by a JSON writer, so no path can break out of it.

#include "window/drag_payload.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace tw::window {
namespace {

// The fixed frame around the detail is spelled out, so any change to the script's shape fails the
// test.
constexpr std::string_view kBefore = "window.dispatchEvent(new CustomEvent(\"tarnwick-drag\", {detail: ";
constexpr std::string_view kAfter = "}));";

// Paths that try to close the string, the script tag or a template, raw control characters,
// separator characters, multi-byte text and an empty path must all come back unchanged from the
// parsed detail.
TEST(DragPayload, HostilePathsArriveIntactAndTheScriptStaysOneStatement) {
    const std::vector<std::string> paths = {
        "/home/ann/plain.pub",
        "/tmp/quote\"); alert(1); (\"x.pub",
        "/tmp/back\\slash\\\".pub",
        "/tmp/</script><script>alert(1)</script>.pub",
        "/tmp/new\nline\r.pub",
        "/tmp/sep\xe2\x80\xa8" "ara\xe2\x80\xa9tors.pub",  // line breaks to older script parsers
        "/tmp/${`template`}.pub",
        "/tmp/Caf\xc3\xa9 \xf0\x9f\x93\x84.pub",
        "",
    };
    const std::string script = drag_event_script(DragKind::Drop, paths);
    ASSERT_TRUE(script.starts_with(kBefore)) << script;
    ASSERT_TRUE(script.ends_with(kAfter)) << script;
    // Every byte must be printable ASCII, so no raw newline or separator can split the statement.
    for (unsigned char c : script) {
        EXPECT_TRUE(c >= 0x20 && c < 0x7f) << "byte " << int(c) << " in " << script;
    }
    // Cutting off the fixed frame must leave exactly one JSON value.
    const std::string detail = script.substr(kBefore.size(), script.size() - kBefore.size() - kAfter.size());
    const nlohmann::json parsed = nlohmann::json::parse(detail);
    EXPECT_EQ(parsed["kind"], "drop");
    EXPECT_EQ(parsed["paths"].get<std::vector<std::string>>(), paths);
}

TEST(DragPayload, EveryKindHasItsNameAndAPathList) {
    const std::pair<DragKind, std::string_view> kinds[] = {
        {DragKind::Enter, "enter"}, {DragKind::Over, "over"}, {DragKind::Drop, "drop"}, {DragKind::Leave, "leave"}};
    for (const auto& [kind, name] : kinds) {
        const nlohmann::json parsed = nlohmann::json::parse(drag_detail_json(kind, {}));
        EXPECT_EQ(parsed, (nlohmann::json{{"kind", name}, {"paths", nlohmann::json::array()}}));
    }
}

// A lone high byte and a truncated multi-byte sequence are both dropped, and the valid paths keep
// their order.
TEST(DragPayload, PathsThatAreNotUtf8TextAreNotPassedOn) {
    const std::vector<std::string> dropped = {"/tmp/a.pub", "/tmp/latin1-\xe9.pub", "/tmp/b.pub", "/tmp/\xc3"};
    EXPECT_EQ(passable_paths(dropped), (std::vector<std::string>{"/tmp/a.pub", "/tmp/b.pub"}));
}

}  // namespace
}  // namespace tw::window
