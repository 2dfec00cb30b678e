#pragma once
// The product manifest compiled into the program, and the run's argument templates read from it.

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace tw::shell {

// The argument lists of the two run phases.
struct ArgsTemplates {
    std::vector<std::string> preview;
    std::vector<std::string> export_;
};

// What the shell reads of the manifest.
struct ManifestArgs {
    ArgsTemplates argsTemplates;
};

// The text of desktop/product.json, compiled in at build time.
std::string_view product_manifest_text();

// Parses a manifest's text on every call, strictly: argsTemplates, preview and export must each be present once,
// the two lists must hold texts only, and nothing but white space may follow the document. Other keys are
// skipped whatever their values. The error is the reader's text.
std::expected<ManifestArgs, std::string> parse_manifest_args(std::string_view manifest_text);

// The template list of phase "preview" or "export" (exact), or the message the run is rejected with:
// "internal: product manifest is malformed: ..." or "internal: unknown run phase {phase}".
std::expected<std::vector<std::string>, std::string> load_arg_templates(std::string_view phase);
std::expected<std::vector<std::string>, std::string> load_arg_templates(std::string_view phase,
                                                                        std::string_view manifest_text);

// Each template with "{input}", "{report}" and "{exportDir}" replaced by the three texts, in one pass: a
// placeholder is recognised in the template only, never in text that was inserted for another one.
std::vector<std::string> fill_arg_templates(const std::vector<std::string>& templates, std::string_view input,
                                            std::string_view report, std::string_view export_dir);

}  // namespace tw::shell
