// The synthetic fixture path: parse, write the placeholder PDF, the RTF and (on request) the plain text, and
// report the fixed notes. The fixture's parser and its two text flows live in their own module.

#include "lib/run/fixture_path.h"

#include "lib/export/export.h"
#include "lib/fixture/fixture.h"
#include "lib/placeholder/placeholder_pdf.h"
#include "lib/run/fixture_outcome.h"
#include "lib/run/fixture_texts.h"
#include "lib/run/run_internal.h"

namespace tw {

namespace {

using run_detail::decimal;
using run_detail::fill_text;

}  // namespace

FileOutcome fixture_outcome(const FixtureCounts& counts, bool extract_text) {
    namespace t = fixture_texts;
    // Each count is formatted once; version is used in both the format string and the first note.
    const std::string version = decimal(counts.version);
    const std::string pages = decimal(counts.pages);
    const std::string frames = decimal(counts.text_frames);
    FileOutcome outcome;
    outcome.pages_recovered = counts.pages;
    outcome.format = fill_text(t::kFormat, {version});
    outcome.pub_version = counts.version;
    outcome.text_frames_recovered = counts.text_frames;
    // The fixture has frames and shapes but no pictures, so this count is always zero.
    outcome.images_recovered = 0;
    // The order is fixed. Only the fifth note depends on extract_text, and the second note gets
    // pages and then frames for its two slots.
    outcome.integrity_notes = {
        fill_text(t::kNoteRecognized, {version}),
        fill_text(t::kNotePages, {pages, frames}),
        fill_text(t::kNoteRtf, {frames}),
        std::string(t::kNoteReadOnly),
        std::string(extract_text ? t::kNotePlainTextWritten : t::kNotePassExtractText),
        fill_text(t::kNoteShapes, {decimal(counts.shapes)}),
    };
    outcome.limitations = {
        std::string(t::kLimitationSynthetic),
        std::string(t::kLimitationTypography),
        std::string(t::kLimitationPlaceholder),
        std::string(t::kLimitationScope),
    };
    return outcome;
}

std::string fixture_placeholder_line(const FixtureCounts& counts) {
    return fill_text(fixture_texts::kPlaceholderLine, {decimal(counts.version), decimal(counts.pages),
                                                       decimal(counts.text_frames), decimal(counts.shapes)});
}

std::expected<FileOutcome, EngineError> recover_fixture(std::string_view stem, const std::filesystem::path& export_dir,
                                                        bool extract_text, bool preview, Bytes data) {
    auto parsed = parse_fixture(data);
    // A parse error is passed on unchanged before anything is counted or written.
    if (!parsed) return std::unexpected(std::move(parsed.error()));

    FixtureCounts counts;
    counts.version = parsed->pub_version;
    counts.pages = parsed->pages.size();
    // Frames and shapes are summed over every page into 64-bit counters.
    for (const auto& page : parsed->pages) {
        counts.text_frames += page.text_frames.size();
        counts.shapes += page.shapes.size();
    }
    FileOutcome outcome = fixture_outcome(counts, extract_text);
    // A preview returns here, before any export name is chosen or any file is written.
    if (preview) return outcome;

    static const std::string kEndings[] = {".pdf", ".rtf", ".txt"};
    // One fitted stem serves all three endings, so the PDF, RTF and text file share a base name.
    const std::string name = fit_export_stem(stem, export_dir, kEndings);
    // Each successful write appends its path, so export_paths lists PDF, RTF and then text. On
    // failure, files already written stay on disk and the partly filled outcome is dropped.
    auto write = [&](std::string_view extension, Bytes content) -> std::expected<void, EngineError> {
        auto written = write_export(export_dir / (name + std::string(extension)), content);
        if (!written) return std::unexpected(std::move(written.error()));
        outcome.export_paths.push_back(std::move(*written));
        return {};
    };
    // The Bytes only views the string's storage, so the string must outlive the write; rtf and
    // text are locals that do.
    auto as_bytes = [](const std::string& text) {
        return Bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    };

    // The PDF content is the single placeholder line, not a page layout.
    const std::vector<std::uint8_t> pdf = build_placeholder_pdf(fixture_placeholder_line(counts));
    if (auto ok = write(".pdf", pdf); !ok) return std::unexpected(std::move(ok.error()));
    const std::string rtf = fixture_rtf(parsed->pages);
    if (auto ok = write(".rtf", as_bytes(rtf)); !ok) return std::unexpected(std::move(ok.error()));
    if (extract_text) {
        const std::string text = fixture_text_flow(parsed->pages);
        if (auto ok = write(".txt", as_bytes(text)); !ok) return std::unexpected(std::move(ok.error()));
    }
    return outcome;
}

}  // namespace tw
