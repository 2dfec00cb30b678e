// fuzz-module: mspub
// The whole-document parse on arbitrary bytes: only a result or a PubParseError may come out.
#include <cstddef>
#include <cstdint>

#include "mspub/publication/publication.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const tw::Bytes file = size == 0 ? tw::Bytes{} : tw::Bytes(data, size);
    const auto result = tw::parse_publisher_file(file);
    if (result) {
        // Touch what a caller reads, so the sanitizers see any dangling data.
        std::size_t total = result->warnings.size();
        for (const auto& story : result->stories) total += story.text.size() + story.runs.size();
        for (const auto& picture : result->pictures) total += picture.data.size();
        return total == static_cast<std::size_t>(-1) ? 1 : 0;
    }
    return 0;
}
