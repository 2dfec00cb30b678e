// fuzz-module: mspub_quill
// Any byte string as a Quill text store: parsing returns stories and warnings, never anything else, and stays
// within its caps on stories and runs.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "mspub/quill/quill.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> warnings;
    const tw::QuillResult result = tw::parse_quill(tw::Bytes(data, size), warnings);
    std::uint64_t runs = 0;
    for (const tw::Story& story : result.stories) {
        runs += story.runs.size();
        for (const tw::TextRun& run : story.runs) {
            if (run.length == 0) __builtin_trap();
        }
    }
    if (result.stories.size() > 100000 || runs > 1048576) __builtin_trap();
    return 0;
}
