// fuzz-module: mspub_layout
// Feeds arbitrary bytes to the layout trailer reader as a Contents stream, as both format versions. The reader
// must only ever return warnings: no crash, no unbounded memory or time, whatever the stream says.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "mspub/layout/layout.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const tw::Bytes contents(data, size);
    for (const bool is_2002_or_later : {true, false}) {
        tw::ParsedPublication publication;
        std::vector<std::string> warnings;
        tw::parse_layout_trailer(publication, contents, is_2002_or_later, warnings);
        std::uint64_t ids = 0;
        for (const tw::PageStructure& page : publication.page_structures) ids += page.shape_ids.size();
        if (ids > tw::kMaxShapeIdsKept || warnings.size() > 8) __builtin_trap();
    }
    return 0;
}
