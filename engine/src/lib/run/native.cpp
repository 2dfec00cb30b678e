// The native path: a genuine Publisher document, parsed and exported. The exports are written strictly in
// order (layout PDF, RTF, DOCX, plain text, then the pictures), each built only when its turn comes so that
// a single output is held in memory at a time.

#include "lib/run/native.h"

#include <optional>
#include <string>
#include <utility>

#include "common/utf.h"
#include "docx/docx.h"
#include "lib/docx_blocks/docx_blocks.h"
#include "lib/export/export.h"
#include "lib/layout/layout.h"
#include "lib/placeholder/placeholder_pdf.h"
#include "lib/notes/notes.h"
#include "lib/plaintext/plaintext.h"
#include "lib/rtf/rtf.h"
#include "lib/run/run_internal.h"
#include "lib/run/run_texts.h"
#include "mspub/publication/publication.h"
#include "pdf/pdf.h"

namespace tw {

namespace {

using run_detail::decimal;
using run_detail::fill_text;

// Unicode's White_Space property.
bool is_white_space(char32_t c) {
    // The ranges cover tab through carriage return and U+2000 to U+200A. U+200B, the zero-width
    // space, falls outside, so text made of it counts as visible.
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Decodes to code points and stops at the first one that is not white space; empty text gives
// false.
bool has_visible_text(const std::string& text) {
    for (char32_t c : utf8_to_utf32(text)) {
        if (!is_white_space(c)) return true;
    }
    return false;
}

// Only an Unsupported parse error stays unsupported; every other kind becomes a failure, keeping
// the parser's message.
EngineError from_parse_error(PubParseError error) {
    if (error.kind == ParseErrorKind::Unsupported) return EngineError::unsupported(std::move(error.message));
    return EngineError::failed(std::move(error.message));
}

Bytes text_bytes(const std::string& text) {
    return Bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

}  // namespace

// Picture records are checked before any story, and a recorded picture failure counts as something
// read; an empty publication gives false.
bool is_readable_publication(const ParsedPublication& publication) {
    if (!publication.pictures.empty() || !publication.picture_failures.empty()) return true;
    for (const Story& story : publication.stories) {
        if (has_visible_text(story.text)) return true;
    }
    return false;
}

std::string picture_file_name(std::string_view stem, std::uint64_t k, PictureKind kind) {
    std::string name(stem);
    name += "-img";
    name += decimal(k, 2);  // "01" .. "99", then "100" and on
    name += '.';
    name += picture_kind_extension(kind);
    return name;
}

std::vector<std::string> native_export_endings(const ParsedPublication& publication) {
    std::vector<std::string> endings = {".pdf", ".rtf", ".docx", ".txt"};
    std::uint64_t k = 0;
    // The four fixed endings come first, .txt included whatever extract_text is. Each picture then
    // adds its name with an empty stem, such as "-img01.png", numbered from 1 just as
    // recover_native numbers them.
    for (const EmbeddedPicture& picture : publication.pictures) endings.push_back(picture_file_name("", ++k, picture.kind));
    return endings;
}

// With no page-chunk count the line states 0 chunks; stories and pictures are counted as parsed.
std::string native_placeholder_line(const ParsedPublication& publication) {
    return fill_text(run_texts::kPlaceholderLine,
                     {version_name(publication.is_2002_or_later), decimal(publication.page_chunk_count.value_or(0)),
                      decimal(publication.stories.size()), decimal(publication.pictures.size())});
}

std::expected<FileOutcome, EngineError> recover_native(std::string_view stem, const std::filesystem::path& export_dir,
                                                       bool extract_text, bool preview,
                                                       run_detail::InputBuffer&& data) {
    auto parsed = parse_publisher_file(Bytes(data.data(), data.size()));
    // Swapping with a default-built buffer moves the input bytes into a temporary that ends with
    // this statement. That happens before the error check, so even a failed parse does not keep
    // them.
    run_detail::InputBuffer().swap(data);
    if (!parsed) return std::unexpected(from_parse_error(std::move(parsed.error())));
    const ParsedPublication& publication = *parsed;
    const std::string_view version = version_name(publication.is_2002_or_later);

    // The refusal comes before any export is written, so a refused file leaves nothing in the
    // export folder.
    if (!is_readable_publication(publication)) {
        return std::unexpected(EngineError::unsupported(fill_text(run_texts::kNothingReadable, {version})));
    }

    // Assembled in a preview too: the counts and notes are the same in both modes. It borrows the pictures it
    // passes through unchanged from the publication, which outlives it here.
    const std::optional<LayoutDocument> layout = assemble_layout(publication, version);

    FileOutcome outcome;
    // pages_recovered is only set when a layout was assembled.
    if (layout) outcome.pages_recovered = layout->pages.size();
    outcome.format = std::string(version);
    outcome.text_frames_recovered = publication.stories.size();
    outcome.images_recovered = publication.pictures.size();

    // Each successful write appends the path that write_export returned, so export_paths lists the
    // outputs in writing order. The first failure is returned at once and later outputs are not
    // attempted.
    auto write = [&](const std::string& name, Bytes content) -> std::expected<void, EngineError> {
        auto written = write_export(export_dir / name, content);
        if (!written) return std::unexpected(std::move(written.error()));
        outcome.export_paths.push_back(std::move(*written));
        return {};
    };
    // Handed every ending the exports may take, so the stem is fitted once for all of them.
    const std::string base = fit_export_stem(stem, export_dir, native_export_endings(publication));

    // In a preview none of these four outputs is written; only the pictures below are.
    if (!preview) {
        {
            // Each output lives in its own block and is freed before the next is built. Without
            // rebuilt pages the PDF is the one-page summary made from the placeholder line.
            const std::vector<std::uint8_t> pdf =
                layout ? write_layout_pdf(*layout) : build_placeholder_pdf(native_placeholder_line(publication));
            if (auto ok = write(base + ".pdf", pdf); !ok) return std::unexpected(std::move(ok.error()));
        }
        {
            const std::string rtf = native_rtf(publication, version);
            if (auto ok = write(base + ".rtf", text_bytes(rtf)); !ok) return std::unexpected(std::move(ok.error()));
        }
        {
            const DocxDocument docx = native_docx_blocks(publication, version);
            const std::vector<std::uint8_t> package = write_docx(docx.title, docx.blocks);
            if (auto ok = write(base + ".docx", package); !ok) return std::unexpected(std::move(ok.error()));
        }
        if (extract_text) {
            const std::string text = extract_text_flow(publication, layout);
            if (auto ok = write(base + ".txt", text_bytes(text)); !ok) return std::unexpected(std::move(ok.error()));
        }
    }

    std::uint64_t k = 0;
    // Pictures are written in both modes, numbered from 1 in stored order, each with its stored
    // bytes.
    for (const EmbeddedPicture& picture : publication.pictures) {
        ++k;
        if (auto ok = write(picture_file_name(base, k, picture.kind), picture.data); !ok) {
            return std::unexpected(std::move(ok.error()));
        }
    }

    // Notes and limitations come from the parse and layout, with extract_text and preview passed
    // through.
    outcome.integrity_notes = native_integrity_notes(publication, layout, extract_text, preview);
    outcome.limitations = native_limitations(publication, layout);
    return outcome;
}

}  // namespace tw
