// The notes and limitations of a natively recovered file, each sentence chosen and filled from what was
// measured. Sentences about the positioned PDF and its notes page are used only when a page layout exists;
// otherwise their "without a layout" wording is, so the report never describes a PDF that was not written.

#include "lib/notes/notes.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "common/utf.h"
#include "lib/fixture/fixture.h"
#include "common/text_format.h"
#include "lib/notes/notes_texts.h"

namespace tw {

namespace {

namespace texts = notes_texts;

std::string_view story_ending(std::uint64_t stories) {
    return stories == 1 ? texts::kStoryEndingOne : texts::kStoryEndingMany;
}

std::uint64_t saturating_sub(std::uint64_t a, std::uint64_t b) { return a > b ? a - b : 0; }

std::string join(auto first, auto last) {
    std::string out;
    for (auto it = first; it != last; ++it) {
        if (it != first) out += ", ";
        out += *it;
    }
    return out;
}

// The counts that several sentences share.
struct Measures {
    std::uint64_t stories = 0;
    std::uint64_t characters = 0;
    std::uint64_t runs = 0;
    std::uint64_t styled_stories = 0;
    std::uint64_t positioned_frames = 0;
};

Measures measure(const ParsedPublication& publication) {
    Measures m;
    m.stories = publication.stories.size();
    for (const Story& story : publication.stories) {
        m.characters += utf8_to_utf32(story.text).size();
        m.runs += story.runs.size();
        if (!story.runs.empty()) ++m.styled_stories;
    }
    m.positioned_frames = static_cast<std::uint64_t>(std::count_if(
        publication.frames.begin(), publication.frames.end(), [](const PlacedFrame& f) { return f.rect.has_value(); }));
    return m;
}

// "2 PNG, 1 JPEG" for the stored pictures, labels in order of first appearance.
std::vector<PictureTally> picture_tally(const std::vector<EmbeddedPicture>& pictures) {
    std::vector<PictureTally> tally;
    for (const EmbeddedPicture& picture : pictures) {
        const std::string_view label = picture_kind_label(picture.kind);
        auto it = std::find_if(tally.begin(), tally.end(), [&](const PictureTally& t) { return t.label == label; });
        if (it == tally.end()) {
            tally.push_back(PictureTally{std::string(label), 1});
        } else {
            ++it->count;
        }
    }
    return tally;
}

void add_census(std::vector<std::string>& notes, const ParsedPublication& publication,
                const std::optional<LayoutDocument>& layout) {
    if (!publication.page_chunk_count) return;
    std::uint64_t masters = 0;
    std::uint64_t carrying = 0;
    std::vector<std::string_view> names;
    for (const PageStructure& structure : publication.page_structures) {
        if (structure.is_master) {
            ++masters;
        } else if (!structure.shape_ids.empty()) {
            ++carrying;
        }
        if (structure.name && !structure.name->empty()) names.push_back(*structure.name);
    }
    const std::uint64_t chunks = *publication.page_chunk_count;
    const std::uint64_t further = saturating_sub(saturating_sub(chunks, masters), carrying);
    const std::string names_part = names.empty() ? std::string() : fill_text(texts::kPageNames, {join(names.begin(), names.end())});
    notes.push_back(fill_text(texts::kPageChunks,
                         {decimal(chunks), decimal(masters), names_part, decimal(carrying), decimal(further)}));
    if (layout) {
        notes.push_back(fill_text(texts::kPagesRebuilt, {decimal(layout->pages.size())}));
        if (layout->undrawable_page_structures != 0) {
            notes.push_back(fill_text(texts::kUndrawableStructures, {decimal(layout->undrawable_page_structures)}));
        }
    } else {
        notes.emplace_back(texts::kNoPageRebuilt);
    }
}

void add_pictures(std::vector<std::string>& notes, const ParsedPublication& publication) {
    if (publication.pictures.empty()) {
        notes.emplace_back(texts::kNoPictures);
    } else {
        notes.push_back(fill_text(texts::kPictures,
                             {decimal(publication.pictures.size()), tally_text(picture_tally(publication.pictures))}));
    }
    if (publication.picture_failures.empty()) return;
    notes.push_back(fill_text(texts::kPictureFailures, {decimal(publication.picture_failures.size())}));
    for (const PictureFailure& failure : publication.picture_failures) {
        notes.push_back(fill_text(texts::kPictureFailure, {failure.label, failure.reason}));
    }
}

void add_layout_pictures(std::vector<std::string>& notes, const LayoutDocument& layout) {
    std::uint64_t drawn = 0;
    for (const PictureTally& entry : layout.drawn_picture_tally) drawn += entry.count;
    if (drawn != 0) {
        notes.push_back(fill_text(texts::kDrawnPictures, {decimal(drawn), tally_text(layout.drawn_picture_tally)}));
    } else {
        notes.emplace_back(texts::kNoDrawnPicture);
    }
    if (layout.undrawn_picture_frames != 0) {
        notes.push_back(fill_text(texts::kUndrawnPictureFrames, {decimal(layout.undrawn_picture_frames)}));
    }
    if (layout.unshown_pictures != 0) {
        const std::string fills = layout.pattern_fill_pictures == 0
                                      ? std::string()
                                      : fill_text(texts::kPatternFills, {decimal(layout.pattern_fill_pictures)});
        notes.push_back(fill_text(texts::kUnshownPictures, {decimal(layout.unshown_pictures), fills}));
    }
    if (layout.off_page_frames != 0) {
        notes.push_back(fill_text(texts::kOffPageFrames, {decimal(layout.off_page_frames)}));
    }
    if (layout.undecoded_frames != 0) {
        notes.push_back(fill_text(texts::kUndecodedFrames, {decimal(layout.undecoded_frames)}));
    }
}

}  // namespace

std::string tally_text(const std::vector<PictureTally>& tally) {
    std::string out;
    for (const PictureTally& entry : tally) {
        if (!out.empty()) out += ", ";
        out += decimal(entry.count);
        out += ' ';
        out += entry.label;
    }
    return out;
}

std::vector<std::string> native_integrity_notes(const ParsedPublication& publication,
                                                const std::optional<LayoutDocument>& layout, bool extract_text,
                                                bool preview) {
    const Measures m = measure(publication);
    std::vector<std::string> notes;
    notes.push_back(fill_text(texts::kParsedNatively, {version_name(publication.is_2002_or_later)}));
    add_census(notes, publication, layout);

    if (publication.page_width_emu && publication.page_height_emu) {
        notes.push_back(fill_text(texts::kPageSize, {format_mm(static_cast<double>(*publication.page_width_emu) / 36000.0),
                                                format_mm(static_cast<double>(*publication.page_height_emu) / 36000.0)}));
    }

    if (m.stories != 0) {
        notes.push_back(fill_text(texts::kStories, {decimal(m.stories), story_ending(m.stories), decimal(m.characters)}));
    } else {
        notes.emplace_back(texts::kNoStories);
    }

    if (!publication.fonts.empty()) {
        const std::size_t listed = std::min(publication.fonts.size(), texts::kFontsListed);
        const std::string more =
            publication.fonts.size() > listed ? fill_text(texts::kMoreFonts, {decimal(publication.fonts.size() - listed)})
                                              : std::string();
        notes.push_back(fill_text(texts::kFonts, {join(publication.fonts.begin(), publication.fonts.begin() + listed), more}));
    }

    add_pictures(notes, publication);

    if (publication.shape_item_count != 0) {
        notes.push_back(
            fill_text(texts::kShapeItems, {decimal(publication.shape_item_count), decimal(publication.table_count)}));
    }
    if (publication.group_holder_count != 0) {
        notes.push_back(fill_text(texts::kGroupHolders, {decimal(publication.group_holder_count)}));
    }

    if (m.stories != 0) {
        if (m.runs != 0) {
            notes.push_back(fill_text(texts::kStyling, {decimal(m.runs), decimal(m.styled_stories), decimal(m.stories),
                                                   story_ending(m.stories)}));
        } else {
            notes.emplace_back(texts::kNoStyling);
        }
    }

    // The render sentence describes positioned pages and their notes page, which exist only with a layout.
    if (layout && m.positioned_frames != 0) {
        notes.push_back(fill_text(texts::kLayoutRendered, {decimal(m.positioned_frames)}));
    }
    if (layout) add_layout_pictures(notes, *layout);

    if (publication.unpositioned_shape_count != 0) {
        notes.push_back(fill_text(layout ? texts::kUnpositionedShapes : texts::kUnpositionedShapesWithoutLayout,
                             {decimal(publication.unpositioned_shape_count)}));
    }

    if (m.stories != 0) notes.emplace_back(preview ? texts::kDocxWhenExported : texts::kDocxWritten);

    notes.insert(notes.end(), publication.warnings.begin(), publication.warnings.end());
    notes.emplace_back(texts::kReadOnly);
    if (!extract_text) {
        notes.emplace_back(texts::kPassExtractText);
    } else {
        notes.emplace_back(preview ? texts::kPlainTextWhenExported : texts::kPlainTextWritten);
    }
    return notes;
}

std::vector<std::string> native_limitations(const ParsedPublication& publication,
                                            const std::optional<LayoutDocument>& layout) {
    const Measures m = measure(publication);
    std::vector<std::string> limitations;
    limitations.emplace_back(m.runs == 0 ? texts::kNoStylingLimitation : texts::kStylingLimitation);

    if (m.positioned_frames == 0) {
        limitations.emplace_back(texts::kNoGeometry);
    } else {
        limitations.emplace_back(layout ? texts::kPositionedRender : texts::kNoPageSummaryPdf);
    }
    limitations.emplace_back(layout ? texts::kPicturesInPdf : texts::kPicturesWithoutLayout);
    limitations.emplace_back(layout ? texts::kNotReconstructed : texts::kNotReconstructedWithoutLayout);
    limitations.emplace_back(layout ? texts::kDocxNotReplica : texts::kDocxNotReplicaWithoutLayout);

    if (layout) {
        limitations.push_back(fill_text(texts::kPageCountRebuilt,
                                   {decimal(layout->pages.size()), decimal(publication.page_chunk_count.value_or(0))}));
    } else {
        limitations.emplace_back(texts::kPageCountNotDetermined);
    }
    limitations.emplace_back(texts::kGeneratedFresh);
    if (m.positioned_frames == 0 && !publication.is_2002_or_later) {
        limitations.emplace_back(texts::kPublisher2000Geometry);
    }
    return limitations;
}

}  // namespace tw
