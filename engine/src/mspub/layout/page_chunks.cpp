// Page chunks: the shape ids, name and master flag of each page of the layout directory.

#include <string>
#include <unordered_map>
#include <unordered_set>

#include "mspub/layout/layout.h"
#include "mspub/layout/layout_internal.h"
#include "mspub/property/property.h"

namespace tw {
namespace {

using namespace layout_detail;

constexpr std::uint8_t kPropShapeList = 2;
constexpr std::uint8_t kPropMasterOnly = 3;
constexpr std::uint8_t kPropMasterLink = 13;
constexpr std::uint8_t kPropName = 15;
constexpr std::uint8_t kPropPageKind = 16;
constexpr std::uint32_t kMasterPageKind = 3;

void append_shape_ids(Bytes contents, const PropertyBlock& list, PageStructure& page, ChunkWalkBudget& budget) {
    walk_property_blocks(contents, children_start(list), list.end, kMaxShapeListReads, [&](const PropertyBlock& id) {
        if (!budget.take_read() || budget.take_shape_ids(1) == 0) return false;
        page.shape_ids.push_back(id.value);
        return true;
    });
}

// The name is stored as UTF-16 units, each of which reads as a block whose id byte is the character.
std::optional<std::string> read_name(Bytes contents, const PropertyBlock& list, ChunkWalkBudget& budget) {
    std::string name;
    walk_property_blocks(contents, children_start(list), list.end, kMaxNameReads, [&](const PropertyBlock& unit) {
        if (!budget.take_read()) return false;
        // A unit outside Latin-1 reads with its high byte as the type code; its low byte alone is some other
        // letter (U+0159 would become 'Y'), so only units whose high byte is zero can be ASCII.
        if (unit.type_code == 0 && unit.id >= 0x20 && unit.id <= 0x7E) name.push_back(static_cast<char>(unit.id));
        return true;
    });
    const auto first = name.find_first_not_of(' ');
    if (first == std::string::npos) return std::nullopt;
    const auto last = name.find_last_not_of(' ');
    return name.substr(first, last - first + 1);
}

// A page chunk as read, with the link to its master that only the set of all pages can interpret.
struct PageChunk {
    PageStructure structure;
    std::optional<std::uint32_t> master_link;
};

// Two-page master spreads store a page kind of 0 or 1 like ordinary pages; what marks every master is a property 3,
// which ordinary pages never carry, or being named as another page's master.
PageChunk read_page_chunk(Bytes contents, std::uint64_t offset, ChunkWalkBudget& budget) {
    PageChunk chunk_read;
    PageStructure& page = chunk_read.structure;
    const std::optional<ChunkSpan> chunk = chunk_span(contents, offset);
    if (!chunk) return chunk_read;
    bool master_kind = false;
    bool master_only_property = false;
    walk_property_blocks(contents, chunk->properties, chunk->end, kMaxChunkPropertyReads,
                         [&](const PropertyBlock& property) {
                             if (!budget.take_read()) return false;
                             const bool container = is_container_type(property.type_code);
                             if (property.id == kPropShapeList && container) {
                                 append_shape_ids(contents, property, page, budget);
                             } else if (property.id == kPropName && container) {
                                 if (auto name = read_name(contents, property, budget)) page.name = std::move(name);
                             } else if (property.id == kPropPageKind) {
                                 master_kind = property.value == kMasterPageKind;
                             } else if (property.id == kPropMasterOnly) {
                                 master_only_property = true;
                             } else if (property.id == kPropMasterLink && carries_scalar(property.type_code)) {
                                 chunk_read.master_link = property.value;
                             }
                             return true;
                         });
    page.is_master = master_kind || master_only_property;
    return chunk_read;
}

}  // namespace

PageStructure parse_page_chunk(Bytes contents, std::uint64_t offset, ChunkWalkBudget& budget) {
    return read_page_chunk(contents, offset, budget).structure;
}

PageStructure parse_page_chunk(Bytes contents, std::uint64_t offset) {
    ChunkWalkBudget budget = ChunkWalkBudget::for_contents(contents.size());
    return parse_page_chunk(contents, offset, budget);
}

std::vector<PageStructure> parse_page_chunks(Bytes contents, std::span<const ChunkReference> references,
                                             ChunkWalkBudget& budget) {
    // Many references may name one chunk: each distinct chunk is parsed once, and what the references get are
    // copies whose shape ids together stay within the same cap as the parsing itself.
    std::unordered_map<std::uint32_t, PageChunk> parsed;
    std::uint64_t ids_left = budget.shape_id_cap();
    std::vector<PageStructure> pages;
    // The pages each page names as its master, a page naming itself left out.
    std::unordered_set<std::uint32_t> named_masters;
    std::vector<std::uint32_t> page_ids;
    for (const ChunkReference& reference : references) {
        if (reference.chunk_type != kChunkPage) continue;
        auto found = parsed.find(reference.offset);
        if (found == parsed.end()) {
            found = parsed.emplace(reference.offset, read_page_chunk(contents, reference.offset, budget)).first;
        }
        const PageStructure& source = found->second.structure;
        if (const auto link = found->second.master_link; link && *link != reference.id) named_masters.insert(*link);
        PageStructure page{.shape_ids = {}, .name = source.name, .is_master = source.is_master};
        const std::uint64_t kept = std::min<std::uint64_t>(source.shape_ids.size(), ids_left);
        if (kept < source.shape_ids.size()) budget.mark_shape_ids_cut();
        page.shape_ids.assign(source.shape_ids.begin(), source.shape_ids.begin() + static_cast<std::ptrdiff_t>(kept));
        ids_left -= kept;
        pages.push_back(std::move(page));
        page_ids.push_back(reference.id);
    }
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (named_masters.contains(page_ids[i])) pages[i].is_master = true;
    }
    return pages;
}

}  // namespace tw
