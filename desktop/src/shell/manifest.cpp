/*
 * Reads the argument templates out of the product manifest and fills them in. parse_manifest_args
 * parses the whole text once, with a DuplicateKeyWatch seeing every key event so that a repeated
 * argsTemplates, preview or export is refused, then checks the shape through text_list.
 * load_arg_templates wraps its errors and picks a list by phase, and fill_arg_templates
 * substitutes the placeholders. Nothing is cached, so each load parses again.
 */
#include "shell/manifest.h"

#include <nlohmann/json.hpp>

#include <set>

#include "common/text_format.h"
#include "shell/shell_texts.h"

namespace tw::shell {

namespace {

using nlohmann::json;

constexpr std::string_view kArgsTemplatesKey = "argsTemplates";
constexpr std::string_view kPreviewKey = "preview";
constexpr std::string_view kExportKey = "export";

// The reader keeps the last of two equal keys without a word, so the parse callback watches the three keys
// that matter and remembers the first one given twice.
class DuplicateKeyWatch {
public:
    // One frame is kept per open object or array, so frames_.size() is the depth of the key being
    // read; returning true keeps every value in the document.
    bool on_event(json::parse_event_t event, const json& parsed) {
        switch (event) {
            case json::parse_event_t::object_start: frames_.push_back({true, {}, {}}); break;
            case json::parse_event_t::array_start: frames_.push_back({false, {}, {}}); break;
            case json::parse_event_t::object_end:
            case json::parse_event_t::array_end:
                if (!frames_.empty()) frames_.pop_back();
                break;
            case json::parse_event_t::key: on_key(parsed.get<std::string>()); break;
            case json::parse_event_t::value: break;
        }
        return true;
    }

    const std::optional<std::string>& duplicate() const { return duplicate_; }

private:
    struct Frame {
        bool object;
        std::string key;  // the key whose value is being read
        std::set<std::string> watched_seen;
    };

    // frames_[0].key still holds argsTemplates while its object is read, so preview and export are
    // watched only directly in that object; in {"brand": {"preview": 1}} the depth is 2 but
    // frames_[0].key is brand.
    bool watched(const std::string& key) const {
        if (frames_.size() == 1) return key == kArgsTemplatesKey;
        return frames_.size() == 2 && frames_[0].key == kArgsTemplatesKey && frames_[1].object &&
               (key == kPreviewKey || key == kExportKey);
    }

    void on_key(const std::string& key) {
        if (frames_.empty()) return;
        // The sets are per object, so one key in two different objects is no duplicate; only the
        // first repeat is kept.
        if (watched(key) && !frames_.back().watched_seen.insert(key).second && !duplicate_) duplicate_ = key;
        frames_.back().key = key;
    }

    std::vector<Frame> frames_;
    std::optional<std::string> duplicate_;
};

// An empty array passes; a single non-string item rejects the list with the same message as a
// value that is no array.
std::expected<std::vector<std::string>, std::string> text_list(const json& object, std::string_view key) {
    const auto found = object.find(key);
    if (found == object.end()) return std::unexpected(fill_text(texts::kManifestMissing, {key}));
    if (!found->is_array()) return std::unexpected(fill_text(texts::kManifestNotTexts, {key}));
    std::vector<std::string> list;
    list.reserve(found->size());
    for (const json& item : *found) {
        if (!item.is_string()) return std::unexpected(fill_text(texts::kManifestNotTexts, {key}));
        list.push_back(item.get<std::string>());
    }
    return list;
}

}  // namespace

std::expected<ManifestArgs, std::string> parse_manifest_args(std::string_view manifest_text) {
    DuplicateKeyWatch watch;
    json document;
    try {
        // Any syntax error, including text other than white space after the document, throws, and
        // its what() text is the error.
        document = json::parse(manifest_text, [&watch](int, json::parse_event_t event, json& parsed) {
            return watch.on_event(event, parsed);
        });
    } catch (const json::exception& error) {
        return std::unexpected(std::string(error.what()));
    }
    // Duplicates are checked first, so a repeated argsTemplates is refused even though the reader
    // kept one valid copy.
    if (watch.duplicate()) return std::unexpected(fill_text(texts::kManifestDuplicate, {*watch.duplicate()}));
    if (!document.is_object()) return std::unexpected(std::string(texts::kManifestNotObject));

    const auto templates = document.find(kArgsTemplatesKey);
    if (templates == document.end()) return std::unexpected(fill_text(texts::kManifestMissing, {kArgsTemplatesKey}));
    if (!templates->is_object()) return std::unexpected(std::string(texts::kManifestNotTemplates));
    auto preview = text_list(*templates, kPreviewKey);
    if (!preview) return std::unexpected(std::move(preview.error()));
    auto export_ = text_list(*templates, kExportKey);
    if (!export_) return std::unexpected(std::move(export_.error()));

    ManifestArgs args;
    args.argsTemplates.preview = std::move(*preview);
    args.argsTemplates.export_ = std::move(*export_);
    return args;
}

std::expected<std::vector<std::string>, std::string> load_arg_templates(std::string_view phase,
                                                                        std::string_view manifest_text) {
    auto args = parse_manifest_args(manifest_text);
    // The manifest is parsed before the phase is compared, so an unknown phase still gets the
    // malformed message when the manifest is bad.
    if (!args) return std::unexpected(std::string(texts::kManifestMalformed) + args.error());
    // The comparison is exact: "Export" falls through to the unknown-phase message.
    if (phase == kExportKey) return std::move(args->argsTemplates.export_);
    if (phase == kPreviewKey) return std::move(args->argsTemplates.preview);
    return std::unexpected(std::string(texts::kUnknownPhase) + std::string(phase));
}

std::expected<std::vector<std::string>, std::string> load_arg_templates(std::string_view phase) {
    return load_arg_templates(phase, product_manifest_text());
}

// At each position of the template every placeholder is tried; a match appends its value and skips
// the placeholder, otherwise one character is copied, so text that came from a value is never
// searched again.
std::vector<std::string> fill_arg_templates(const std::vector<std::string>& templates, std::string_view input,
                                            std::string_view report, std::string_view export_dir) {
    const std::pair<std::string_view, std::string_view> replacements[] = {
        {texts::kPlaceholderInput, input},
        {texts::kPlaceholderReport, report},
        {texts::kPlaceholderExportDir, export_dir},
    };
    std::vector<std::string> filled;
    filled.reserve(templates.size());
    for (const std::string& item : templates) {
        const std::string_view rest(item);
        std::string out;
        out.reserve(item.size());
        std::size_t i = 0;
        while (i < rest.size()) {
            bool replaced = false;
            for (const auto& [placeholder, value] : replacements) {
                if (rest.substr(i).starts_with(placeholder)) {
                    out += value;
                    i += placeholder.size();
                    replaced = true;
                    break;
                }
            }
            if (!replaced) out += rest[i++];
        }
        filled.push_back(std::move(out));
    }
    return filled;
}

}  // namespace tw::shell
