// The bridge's protocol: reading the page's calls, the one JSON string every call is answered with, and the
// open dialog's arguments and filter patterns.

#include "window/bridge_protocol.h"

#include <fnmatch.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace tw::window {
namespace {

using nlohmann::json;

// One message and how it should be read. An empty cmd means the message must be refused, and
// args_json is then unused.
struct MessageCase {
    std::string_view message;
    std::optional<std::string_view> cmd;  // nothing: refused
    std::string_view args_json;
};

// Covers args that are present, absent, null or not an object, an empty name, an extra key, and
// refusals for a wrong cmd type, non-objects, empty text and truncated JSON. The first case also
// shows the args keys re-sorted.
TEST(BridgeProtocol, ACallIsAnObjectWithATextCmd) {
    const MessageCase cases[] = {
        {R"({"cmd":"run_tarnwick","args":{"inputPath":"/a b/c.pub","exportDir":null,"phase":"preview"}})",
         "run_tarnwick", R"({"exportDir":null,"inputPath":"/a b/c.pub","phase":"preview"})"},
        {R"({"cmd":"discard_preview_staging"})", "discard_preview_staging", "{}"},
        {R"({"cmd":"discard_preview_staging","args":null})", "discard_preview_staging", "{}"},
        {R"({"cmd":"make_thumbnails","args":[1,2]})", "make_thumbnails", "[1,2]"},  // the command refuses it
        {R"({"cmd":"","args":{}})", "", "{}"},
        {R"({"cmd":"x","extra":true})", "x", "{}"},
        {R"({"cmd":3})", std::nullopt, ""},
        {R"({"cmd":null})", std::nullopt, ""},
        {R"({"args":{}})", std::nullopt, ""},
        {R"(["run_tarnwick"])", std::nullopt, ""},
        {R"("run_tarnwick")", std::nullopt, ""},
        {"null", std::nullopt, ""},
        {"", std::nullopt, ""},
        {R"({"cmd":"x")", std::nullopt, ""},
    };
    for (const MessageCase& c : cases) {
        SCOPED_TRACE(std::string(c.message));
        const auto call = parse_bridge_message(c.message);
        if (!c.cmd) {
            ASSERT_FALSE(call.has_value());
            // Every refusal text must name the "cmd" field in quotes.
            EXPECT_NE(call.error().find("\"cmd\""), std::string::npos);
            continue;
        }
        ASSERT_TRUE(call.has_value());
        EXPECT_EQ(call->cmd, *c.cmd);
        EXPECT_EQ(call->args_json, c.args_json);
    }
}

// Answers are compared after parsing, so only structure is checked, not spacing or key order. The
// cases cover an empty value becoming null, quotes, backslashes and a newline inside an error,
// multi-byte text kept as is, and an invalid byte replaced while the stray value_json is ignored.
TEST(BridgeProtocol, EveryAnswerIsOneJsonObjectWithOkAndValueOrError) {
    struct Case {
        shell::CommandAnswer answer;
        json expected;
    };
    const Case cases[] = {
        {{true, R"({"code":0,"stderr":""})", ""}, json::parse(R"({"ok":true,"value":{"code":0,"stderr":""}})")},
        {{true, "null", ""}, json::parse(R"({"ok":true,"value":null})")},
        {{true, "", ""}, json::parse(R"({"ok":true,"value":null})")},
        {{true, R"("text")", ""}, json::parse(R"({"ok":true,"value":"text"})")},
        {{false, "", "path \"C:\\x\"\nnot found"}, json{{"ok", false}, {"error", "path \"C:\\x\"\nnot found"}}},
        {{false, "", "Caf\xc3\xa9 \xe2\x80\x94 done"}, json{{"ok", false}, {"error", "Caf\xc3\xa9 \xe2\x80\x94 done"}}},
        {{false, "ignored", "bad \xff byte"}, json{{"ok", false}, {"error", "bad \xef\xbf\xbd byte"}}},
    };
    for (const Case& c : cases) {
        const std::string encoded = encode_answer(c.answer);
        SCOPED_TRACE(encoded);
        EXPECT_EQ(json::parse(encoded), c.expected);
    }
}

// The name keeps its letter case and appears in quotes, and the text comes back unchanged through
// encode_error.
TEST(BridgeProtocol, AnUnknownCommandIsNamedAndSaidNotFound) {
    const std::string text = unknown_command_text("Run_tarnwick");
    EXPECT_NE(text.find("\"Run_tarnwick\""), std::string::npos) << text;
    EXPECT_NE(text.find("not found"), std::string::npos) << text;
    EXPECT_EQ(json::parse(encode_error(text))["error"], text);
}

// Tries a file dialog with one filter, a folder dialog without filters, and an empty object that
// falls back to the defaults.
TEST(DialogRequest, ReadsWhatThePageSends) {
    const auto file = parse_dialog_request(
        R"({"directory":false,"multiple":false,"filters":[{"name":"Supported files","extensions":["pub"]}]})");
    ASSERT_TRUE(file.has_value()) << file.error();
    EXPECT_FALSE(file->directory);
    ASSERT_EQ(file->filters.size(), 1u);
    EXPECT_EQ(file->filters[0].name, "Supported files");
    EXPECT_EQ(file->filters[0].patterns, std::vector<std::string>{"*.[pP][uU][bB]"});

    const auto folder = parse_dialog_request(R"({"directory":true,"multiple":false})");
    ASSERT_TRUE(folder.has_value()) << folder.error();
    EXPECT_TRUE(folder->directory);
    EXPECT_TRUE(folder->filters.empty());

    const auto bare = parse_dialog_request("{}");
    ASSERT_TRUE(bare.has_value());
    EXPECT_FALSE(bare->directory);
}

// Each refused entry has a wrong type at some level: a string or number where a bool belongs, an
// object as the filter list, a filter missing its name or extensions, a non-string extension, a
// non-object filter, non-object args, or text that is not JSON.
TEST(DialogRequest, RefusesWhatItCannotDo) {
    const std::string_view refused[] = {
        R"({"directory":"yes"})",
        R"({"directory":1})",
        R"({"multiple":"no"})",
        R"({"filters":{"name":"x","extensions":["pub"]}})",
        R"({"filters":[{"name":"x"}]})",
        R"({"filters":[{"extensions":["pub"]}]})",
        R"({"filters":[{"name":"x","extensions":"pub"}]})",
        R"({"filters":[{"name":"x","extensions":[7]}]})",
        R"({"filters":["pub"]})",
        R"([true])",
        "nonsense",
    };
    for (std::string_view args : refused) EXPECT_FALSE(parse_dialog_request(args).has_value()) << args;
    // multiple: true is well formed but cannot be served, so its refusal differs from the general
    // one and is recognised by its mention of one item.
    const auto several = parse_dialog_request(R"({"multiple":true})");
    ASSERT_FALSE(several.has_value());
    EXPECT_NE(several.error().find("one item"), std::string::npos) << several.error();
}

// Each pattern is checked twice: against its exact expected text, and through fnmatch with no
// flags on names that must or must not match.
TEST(DialogFilterPattern, MatchesTheExtensionInAnyLetterCaseAndNothingElse) {
    struct Case {
        std::string_view extension;
        std::optional<std::string_view> pattern;
        std::vector<std::string_view> matching;
        std::vector<std::string_view> not_matching;
    };
    // The non-matching names test the anchoring: "a.pubx" and "a.pub.bak" fail because the pattern
    // ends at the extension, and "apub" fails because the dot is required.
    const Case cases[] = {
        {"pub", "*.[pP][uU][bB]", {"a.pub", "A.PUB", "x.y.Pub", "my file.pUb"}, {"a.pubx", "apub", "a.pu", "a.pub.bak"}},
        {".PUB", "*.[pP][uU][bB]", {"a.pub"}, {"a.bup"}},
        {"tar.gz", "*.[tT][aA][rR].[gG][zZ]", {"x.TAR.gz"}, {"x.gz", "x.tarxgz"}},
        {"p1", "*.[pP]1", {"a.P1"}, {"a.p2"}},
        {"a*?", "*.[aA][*][?]", {"x.a*?"}, {"x.abc", "x.a*"}},
        {"[x]", "*.[[][xX][]]", {"f.[X]"}, {"f.x"}},
        {"", std::nullopt, {}, {}},
        {".", std::nullopt, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.extension));
        const auto pattern = extension_pattern(c.extension);
        // Both sides must agree on whether a pattern exists, and for "" and "." none may be
        // produced.
        ASSERT_EQ(pattern.has_value(), c.pattern.has_value());
        if (!pattern) continue;
        EXPECT_EQ(*pattern, *c.pattern);
        for (std::string_view name : c.matching) {
            EXPECT_EQ(fnmatch(pattern->c_str(), std::string(name).c_str(), 0), 0) << name;
        }
        for (std::string_view name : c.not_matching) {
            EXPECT_NE(fnmatch(pattern->c_str(), std::string(name).c_str(), 0), 0) << name;
        }
    }
}

// Cancel gives null. A path holding multi-byte text, quotes and backslashes round-trips both alone
// and through encode_value, and a path with an invalid byte is refused with a message mentioning
// UTF-8.
TEST(DialogAnswer, TheChosenPathIsTextOrNullOrAPlainRefusal) {
    EXPECT_EQ(chosen_path_value(std::nullopt).value(), "null");
    const std::string path = "/home/ann/Caf\xc3\xa9 \"menu\"\\2019.pub";
    const auto chosen = chosen_path_value(path);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(json::parse(*chosen), path);
    EXPECT_EQ(json::parse(encode_value(*chosen)), (json{{"ok", true}, {"value", path}}));
    const auto unreadable = chosen_path_value(std::string("/tmp/bad\xff.pub"));
    ASSERT_FALSE(unreadable.has_value());
    EXPECT_NE(unreadable.error().find("UTF-8"), std::string::npos);
}

}  // namespace
}  // namespace tw::window
