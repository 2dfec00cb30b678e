// fuzz-module: mspub_pictures
// Any bytes as a delayed drawing stream: only pictures and failures may come out, numbered in stream order and
// within the caps, whatever the records claim.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "mspub/pictures/pictures.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const tw::Bytes stream(data, size);
    std::vector<std::string> warnings;
    const tw::PictureLimits limits;
    const tw::PictureExtraction result = tw::extract_pictures(stream, warnings, limits);

    if (result.pictures.size() > limits.max_pictures) std::abort();
    if (result.failures.size() > limits.max_listed_failures) std::abort();
    if (result.failed_records < result.failures.size()) std::abort();
    std::uint64_t previous = 0;
    for (const tw::EmbeddedPicture& picture : result.pictures) {
        if (picture.record <= previous || picture.data.empty()) std::abort();
        previous = picture.record;
    }
    previous = 0;
    for (const tw::PictureFailure& failure : result.failures) {
        if (failure.record <= previous || failure.label.empty() || failure.reason.empty()) std::abort();
        previous = failure.record;
    }
    return 0;
}
