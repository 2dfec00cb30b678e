// The document's own page order. The trailer lists page chunks in the order they were created, which is not the
// order of the pages once pages have been inserted or moved, and it also lists structures that are not pages at
// all. The document chunk keeps the true list: its property 2 names, by reference id, every page in order and then
// four structures that are never pages (the scratch area beside the pages, a page or 0x59 chunk, and two holders
// of copies). The trailer order is kept only when that list cannot be trusted.

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "mspub/layout/layout_internal.h"

namespace tw::layout_detail {
namespace {

constexpr std::uint32_t kChunkBesidePages = 0x59;
constexpr std::size_t kStructuresAfterPages = 4;
// Fewer entries than the four trailing structures and one page cannot be the list.
constexpr std::size_t kMinPageListLength = kStructuresAfterPages + 1;

PageOrder trailer_order(std::span<const PageStructure> structures) {
    PageOrder order;
    for (std::size_t i = 0; i < structures.size(); ++i) {
        if (!structures[i].is_master) order.pages.push_back(i);
    }
    return order;
}

}  // namespace

ReferenceIndex index_references(std::span<const ChunkReference> references) {
    ReferenceIndex index;
    index.reserve(references.size());
    for (const ChunkReference& reference : references) index.try_emplace(reference.id, &reference);
    return index;
}

PageOrder order_pages(const ReferenceIndex& references, std::span<const std::uint32_t> page_ids,
                      std::span<const PageStructure> structures, const std::optional<DocumentChunk>& document) {
    const PageOrder fallback = trailer_order(structures);
    if (!document || !document->page_list || document->page_list->size() < kMinPageListLength) return fallback;
    const std::vector<std::uint32_t>& list = *document->page_list;

    std::unordered_map<std::uint32_t, std::size_t> structure_by_id;
    for (std::size_t i = 0; i < page_ids.size() && i < structures.size(); ++i) {
        structure_by_id.try_emplace(page_ids[i], i);
    }

    const std::size_t first_after_pages = list.size() - kStructuresAfterPages;
    std::unordered_set<std::size_t> beside;
    for (std::size_t i = first_after_pages; i < list.size(); ++i) {
        const auto reference = references.find(list[i]);
        if (reference == references.end()) return fallback;
        if (reference->second->chunk_type == kChunkBesidePages) continue;
        if (reference->second->chunk_type != kChunkPage) return fallback;
        const auto structure = structure_by_id.find(list[i]);
        if (structure == structure_by_id.end() || structures[structure->second].is_master) return fallback;
        beside.insert(structure->second);
    }

    PageOrder order;
    std::unordered_set<std::size_t> placed;
    std::unordered_set<std::uint32_t> listed(list.begin(), list.end());
    for (std::size_t i = 0; i < first_after_pages; ++i) {
        const auto structure = structure_by_id.find(list[i]);
        if (structure == structure_by_id.end() || structures[structure->second].is_master) continue;
        if (beside.contains(structure->second) || !placed.insert(structure->second).second) continue;
        order.pages.push_back(structure->second);
    }
    // A page the list leaves out is still a page; it follows the listed ones in the order the trailer has it.
    for (std::size_t i = 0; i < structures.size() && i < page_ids.size(); ++i) {
        if (!structures[i].is_master && !listed.contains(page_ids[i])) order.pages.push_back(i);
    }
    if (order.pages.empty()) return fallback;
    order.beside.assign(beside.begin(), beside.end());
    std::sort(order.beside.begin(), order.beside.end());
    return order;
}

}  // namespace tw::layout_detail
