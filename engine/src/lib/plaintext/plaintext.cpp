// The plain-text flow of a native document. The census lines put the layout directory's chunk total beside
// what was measured of it, and say in plain words when the measured groups and the rebuilt pages do not add
// up, rather than forcing the figures to agree.

#include "lib/plaintext/plaintext.h"

#include <charconv>
#include <cstdint>
#include <string_view>
#include <vector>

#include "common/utf.h"
#include "lib/fixture/fixture.h"
#include "lib/rtf/rtf.h"

namespace tw {

namespace {

// The long dashes are U+2014; the version name carries its own U+2013.
constexpr std::string_view kTitle = "Tarnwick text extraction \xE2\x80\x94 ";
// Each piece is the text written between two of the census figures, in the order append_census
// writes them.
constexpr std::string_view kCensusStart = "page chunks in layout directory: ";
constexpr std::string_view kCensusMasters = " (internal structures, not a page count) \xE2\x80\x94 ";
constexpr std::string_view kCensusCarrying = " master/background, ";
constexpr std::string_view kCensusUnused = " carrying shapes, ";
constexpr std::string_view kCensusEnd = " unused/empty template page structure(s)";
// Written only when the three group figures do not add up to the chunk total.
constexpr std::string_view kGroupsDoNotSum =
    "note: the groups above do not sum to the chunk total \xE2\x80\x94 this file's layout directory is structured "
    "unusually; the per-group figures are each measured, the set may be incomplete";
constexpr std::string_view kPagesRebuiltStart = "pages reconstructed: ";
constexpr std::string_view kPagesRebuiltEnd = " (the same number of layout pages is in the PDF)";
constexpr std::string_view kNoPagesRebuilt = "pages reconstructed: none; page count not determined";
// At most one of the two "note:" lines below is written, chosen by comparing the shape-carrying
// page structures with the pages accounted for.
constexpr std::string_view kUnaccountedStart = "note: ";
constexpr std::string_view kUnaccountedEnd =
    " shape-carrying structure(s) produced no page and were not reported as having nothing drawable";
constexpr std::string_view kSurplusStart = "note: ";
constexpr std::string_view kSurplusEnd = " more page(s) were reconstructed than there are shape-carrying structures";
constexpr std::string_view kPageSizeStart = "page size: ";
constexpr std::string_view kPageSizeBetween = " x ";
constexpr std::string_view kPageSizeEnd = " mm";
constexpr std::string_view kFontsStart = "fonts referenced: ";
constexpr std::string_view kStoryStart = "--- story ";
constexpr std::string_view kStoryOf = " of ";
constexpr std::string_view kStoryId = ", id 0x";
constexpr std::string_view kStoryCharacters = " (";
constexpr std::string_view kStoryEnd = " characters) ---";
constexpr std::string_view kNoStories = "(no recoverable text stories in this document)";

// EMU are English Metric Units: 914400 per inch is 36000 per millimetre, so 7560000 EMU is 210 mm.
constexpr double kEmuPerMm = 36000.0;

// No padding is added, and hex digits are upper-cased after to_chars, so 0xabc prints as ABC. 24
// bytes hold any 64-bit value in base 10 or 16.
void append_number(std::string& out, std::uint64_t value, int base = 10) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, base);
    for (char* p = buffer; p != result.ptr; ++p) {
        if (*p >= 'a' && *p <= 'f') *p = static_cast<char>(*p - 'a' + 'A');
    }
    out.append(buffer, result.ptr);
}

// Gives 0 when b is at least a, so u cannot wrap around when the groups overrun the total.
std::uint64_t saturating_sub(std::uint64_t a, std::uint64_t b) { return a > b ? a - b : 0; }

// Sums saturate: the counts come from the file and must not wrap into a misleading figure.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
    return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

// Dereferences page_chunk_count, so callers must check it first, as extract_text_flow does.
void append_census(std::string& out, const ParsedPublication& publication, const std::optional<LayoutDocument>& layout) {
    // A master counts in f whatever its shapes. Non-master structures without shapes are not
    // counted directly: they end up in u, which is whatever is left of d. Since u is derived from
    // d, the sum differs from d only when f + s exceeds d. For example, d = 3, f = 1 and s = 4
    // give u = 0 and a sum of 5, so the note is written.
    const std::uint64_t d = *publication.page_chunk_count;
    std::uint64_t f = 0;
    std::uint64_t s = 0;
    // Of the structures carrying shapes, those that are pages: the scratch area and the holders kept beside the
    // pages carry shapes too but were never going to give a page, so they do not make the figures disagree.
    std::uint64_t s_pages = 0;
    for (const PageStructure& structure : publication.page_structures) {
        if (structure.is_master) {
            ++f;
        } else if (!structure.shape_ids.empty()) {
            ++s;
            if (!structure.beside_pages) ++s_pages;
        }
    }
    const std::uint64_t u = saturating_sub(saturating_sub(d, f), s);
    // Without a layout, both figures are 0, so every shape-carrying page structure is reported as
    // unaccounted.
    const std::uint64_t p = layout ? layout->pages.size() : 0;
    const std::uint64_t x = layout ? layout->undrawable_page_structures : 0;

    out += kCensusStart;
    append_number(out, d);
    out += kCensusMasters;
    append_number(out, f);
    out += kCensusCarrying;
    append_number(out, s);
    out += kCensusUnused;
    append_number(out, u);
    out += kCensusEnd;
    out += '\n';
    if (saturating_add(saturating_add(f, s), u) != d) {
        out += kGroupsDoNotSum;
        out += '\n';
    }

    if (layout) {
        out += kPagesRebuiltStart;
        append_number(out, p);
        out += kPagesRebuiltEnd;
    } else {
        out += kNoPagesRebuilt;
    }
    out += '\n';

    // Each rebuilt page and each structure the layout reported as undrawable accounts for one
    // shape-carrying page. For example, s_pages = 3 with 2 pages and 1 undrawable balances, and no
    // note is written.
    const std::uint64_t r = saturating_add(p, x);
    if (s_pages > r) {
        out += kUnaccountedStart;
        append_number(out, s_pages - r);
        out += kUnaccountedEnd;
        out += '\n';
    } else if (r > s_pages) {
        out += kSurplusStart;
        append_number(out, r - s_pages);
        out += kSurplusEnd;
        out += '\n';
    }
}

// i is 1-based. The character count is the number of code points in the whole story text, line
// breaks included: "First line\r\nSecond\r\rFourth\r" counts 27.
void append_story(std::string& out, const Story& story, std::uint64_t i, std::uint64_t n) {
    out += kStoryStart;
    append_number(out, i);
    out += kStoryOf;
    append_number(out, n);
    // The id part is left out entirely when the story has no id.
    if (story.id) {
        out += kStoryId;
        append_number(out, *story.id, 16);
    }
    out += kStoryCharacters;
    append_number(out, utf8_to_utf32(story.text).size());
    out += kStoryEnd;
    out += '\n';
    // Each paragraph ends with a line feed. An empty story writes only its header line, as the
    // test's third story shows.
    for (const std::string& paragraph : split_paragraphs(story.text)) {
        out += paragraph;
        out += '\n';
    }
}

}  // namespace

// Writes the title, then the census (only with a chunk count), the page size (only when both
// dimensions are known), the fonts, and then the stories or the no-stories line.
std::string extract_text_flow(const ParsedPublication& publication, const std::optional<LayoutDocument>& layout) {
    std::string out;
    out.reserve(4096);
    out += kTitle;
    out += version_name(publication.is_2002_or_later);
    out += '\n';

    // A layout without a chunk count brings no lines at all, not even the pages-reconstructed
    // line.
    if (publication.page_chunk_count) append_census(out, publication, layout);

    if (publication.page_width_emu && publication.page_height_emu) {
        out += kPageSizeStart;
        out += format_mm(static_cast<double>(*publication.page_width_emu) / kEmuPerMm);
        out += kPageSizeBetween;
        out += format_mm(static_cast<double>(*publication.page_height_emu) / kEmuPerMm);
        out += kPageSizeEnd;
        out += '\n';
    }

    if (!publication.fonts.empty()) {
        out += kFontsStart;
        for (std::size_t i = 0; i < publication.fonts.size(); ++i) {
            if (i != 0) out += ", ";
            out += publication.fonts[i];
        }
        out += '\n';
    }

    // n is also printed in each header as the "of n" total.
    const std::uint64_t n = publication.stories.size();
    for (std::uint64_t i = 0; i < n; ++i) append_story(out, publication.stories[i], i + 1, n);
    if (n == 0) {
        out += kNoStories;
        out += '\n';
    }
    return out;
}

}  // namespace tw
