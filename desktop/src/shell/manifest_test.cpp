/*
 * Tests the manifest functions against the compiled-in manifest and against inline texts. Failure
 * messages are checked whole only for unknown phases; for malformed manifests each case checks the
 * fixed prefix and one fragment of detail, so the rest of the wording can change. Each table names
 * its case in the failure output.
 */
#include "shell/manifest.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tw::shell {
namespace {

using Texts = std::vector<std::string>;

// The compiled-in manifest's preview list; kExport is the same without the final --preview.
const Texts kPreview = {"--tarnwick-run", "--input", "{input}", "--report", "{report}", "--export-dir",
                        "{exportDir}", "--extract-text", "--preview"};
const Texts kExport = {"--tarnwick-run", "--input",     "{input}",       "--report",
                       "{report}",       "--export-dir", "{exportDir}", "--extract-text"};

TEST(ProductManifest, CompiledInTextIsTheRepositoryFile) {
    // Binary mode compares byte for byte, line endings included.
    std::ifstream in(TW_PRODUCT_MANIFEST, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // A file that fails to open leaves text empty, and this stops an empty compiled-in text from
    // matching it.
    ASSERT_FALSE(text.str().empty());
    EXPECT_EQ(product_manifest_text(), text.str());
}

TEST(LoadArgTemplates, TheRealManifestsTwoListsAndUnknownPhases) {
    struct Case {
        const char* phase;
        bool found;
        Texts templates;
        std::string message;
    };
    // The message is the prefix followed by the phase verbatim, so the empty phase leaves a
    // trailing space and " preview" a double one.
    const Case cases[] = {
        {"preview", true, kPreview, ""},
        {"export", true, kExport, ""},
        {"Export", false, {}, "internal: unknown run phase Export"},
        {"PREVIEW", false, {}, "internal: unknown run phase PREVIEW"},
        {"", false, {}, "internal: unknown run phase "},
        {" preview", false, {}, "internal: unknown run phase  preview"},
        {"\"export\"", false, {}, "internal: unknown run phase \"export\""},
    };
    for (const Case& c : cases) {
        const auto result = load_arg_templates(c.phase);
        // ASSERT ends the test on a wrong outcome, so *result and error() are read only on the
        // side that holds a value.
        ASSERT_EQ(result.has_value(), c.found) << c.phase;
        if (c.found) {
            EXPECT_EQ(*result, c.templates) << c.phase;
        } else {
            EXPECT_EQ(result.error(), c.message);
        }
    }
}

// A malformed manifest fails for every phase, the unknown one included: the phase is never looked at.
TEST(LoadArgTemplates, MalformedManifestsFailWithTheReadersText) {
    // lists is a valid body for argsTemplates, so the duplicate and trailing-text cases differ
    // from a good manifest only by the change under test.
    const std::string lists = R"("preview": ["a"], "export": ["b"])";
    struct Case {
        const char* what;
        std::string manifest;
        std::string detail;  // expected within the message
    };
    // A manifest fails on its first failing check: "preview twice" reports the duplicate although
    // its lists are valid, and "not an object" parses and then fails on its shape, not with a
    // parse error.
    const Case cases[] = {
        {"missing export", R"({"argsTemplates": {"preview": ["a"]}})", "missing key \"export\""},
        {"missing preview", R"({"argsTemplates": {"export": ["a"]}})", "missing key \"preview\""},
        {"missing argsTemplates", R"({"productName": "Tarnwick"})", "missing key \"argsTemplates\""},
        {"argsTemplates twice", R"({"argsTemplates": {)" + lists + R"(}, "argsTemplates": {)" + lists + "}}",
         "duplicate key \"argsTemplates\""},
        {"preview twice", R"({"argsTemplates": {"preview": ["a"], "preview": ["a"], "export": ["b"]}})",
         "duplicate key \"preview\""},
        {"export twice", R"({"argsTemplates": {"preview": ["a"], "export": ["b"], "export": ["b"]}})",
         "duplicate key \"export\""},
        {"trailing garbage", R"({"argsTemplates": {)" + lists + "}} x", "parse error"},
        {"a second document", R"({"argsTemplates": {)" + lists + "}} {}", "parse error"},
        {"cut short", R"({"argsTemplates": {"preview": ["a"])", "parse error"},
        {"not an object", "[1, 2]", "not a JSON object"},
        {"preview not a list", R"({"argsTemplates": {"preview": "a", "export": ["b"]}})",
         "\"preview\" must be a list of texts"},
        {"export holds a number", R"({"argsTemplates": {"preview": ["a"], "export": ["b", 1]}})",
         "\"export\" must be a list of texts"},
        {"argsTemplates a list", R"({"argsTemplates": [["a"], ["b"]]})", "\"argsTemplates\" must be an object"},
    };
    for (const Case& c : cases) {
        // Export is no phase, yet it gets the malformed message too.
        for (const char* phase : {"preview", "export", "Export"}) {
            const auto result = load_arg_templates(phase, c.manifest);
            ASSERT_FALSE(result) << c.what;
            EXPECT_TRUE(result.error().starts_with("internal: product manifest is malformed: ")) << result.error();
            EXPECT_NE(result.error().find(c.detail), std::string::npos) << c.what << ": " << result.error();
        }
    }
}

// Only the three keys that are read must be unique; other keys may repeat or hold anything, and trailing white
// space is fine.
TEST(LoadArgTemplates, OtherKeysAreSkippedWhateverTheyHold) {
    // brand repeats preview and holds argsTemplates one level down, x repeats at the top and holds
    // argsTemplates inside an array, and extra repeats within argsTemplates; none is a watched key
    // at a watched depth.
    const std::string manifest =
        R"({"brand": {"preview": 1, "preview": 2, "argsTemplates": 3}, "x": [{"argsTemplates": 1}],)"
        R"( "argsTemplates": {"preview": ["p"], "extra": null, "extra": {}, "export": []}, "x": 5})"
        " \n\t ";
    const auto preview = load_arg_templates("preview", manifest);
    ASSERT_TRUE(preview) << preview.error();
    EXPECT_EQ(*preview, Texts{"p"});
    const auto exported = load_arg_templates("export", manifest);
    ASSERT_TRUE(exported) << exported.error();
    // An empty list is a valid template list.
    EXPECT_TRUE(exported->empty());
}

TEST(FillArgTemplates, EachPlaceholderOnceAndInsertedTextIsNeverSearched) {
    struct Case {
        const char* what;
        Texts templates;
        std::string input, report, export_dir;
        Texts filled;
    };
    // In "several in one template", x{input}y{exportDir}{input}z with A, B and C becomes xAyCAz;
    // values that spell a placeholder, as in the second and third cases, are inserted verbatim,
    // and {inputs}, {Input} and {input (missing its closing brace) are near misses left as
    // written.
    const Case cases[] = {
        {"the preview list", kPreview, "/home/a b/doc.pub", "/data/recovery-report.json", "/data/exports",
         {"--tarnwick-run", "--input", "/home/a b/doc.pub", "--report", "/data/recovery-report.json", "--export-dir",
          "/data/exports", "--extract-text", "--preview"}},
        {"an input path naming {report}", kPreview, "/in/{report}.pub", "/r.json", "/e",
         {"--tarnwick-run", "--input", "/in/{report}.pub", "--report", "/r.json", "--export-dir", "/e",
          "--extract-text", "--preview"}},
        {"placeholders inside inserted text", {"{input}", "{report}", "{exportDir}"}, "{exportDir}{input}",
         "{input}", "{report}", {"{exportDir}{input}", "{input}", "{report}"}},
        {"several in one template", {"x{input}y{exportDir}{input}z", "{inputs}", "{Input}", "{input"}, "A", "B", "C",
         {"xAyCAz", "{inputs}", "{Input}", "{input"}},
        {"backslashes and blanks pass through", {"{input}"}, "C:\\My Files\\a.pub", "", "", {"C:\\My Files\\a.pub"}},
        {"an empty list", {}, "a", "b", "c", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fill_arg_templates(c.templates, c.input, c.report, c.export_dir), c.filled) << c.what;
    }
}

}  // namespace
}  // namespace tw::shell
