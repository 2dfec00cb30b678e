#pragma once
// The outcome of a synthetic fixture, made from its counts alone: the same in a preview and an export, apart
// from the export paths that the export adds.

#include <cstdint>
#include <string>

#include "lib/run/recover_file.h"

namespace tw {

struct FixtureCounts {
    std::uint32_t version = 0;       // declared Publisher format version
    std::uint64_t pages = 0;
    std::uint64_t text_frames = 0;   // over all pages
    std::uint64_t shapes = 0;        // over all pages
};

// Everything but export_paths: counts, format, the six notes and the four limitations.
FileOutcome fixture_outcome(const FixtureCounts& counts, bool extract_text);

// The one line the fixture's placeholder PDF shows.
std::string fixture_placeholder_line(const FixtureCounts& counts);

}  // namespace tw
