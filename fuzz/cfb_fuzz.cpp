// fuzz-module: cfb
// Opens the input as a compound file and reads the four streams a Publisher document is made of. Only a
// reported error may come out; every stream that comes back is bounded by the chain it was read from.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "cfb/cfb.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const tw::Bytes file(data, size);
    const auto container = tw::open_cfb(file);
    if (!container) return 0;
    const std::uint64_t fat_bound = (container->fat.size() + 1) * container->sector_size;
    const std::uint64_t mini_bound = (container->mini_fat.size() + 1) * 64;
    for (const auto path : {std::initializer_list<std::string_view>{"Contents"},
                            std::initializer_list<std::string_view>{"Quill", "QuillSub", "CONTENTS"},
                            std::initializer_list<std::string_view>{"Escher", "EscherStm"},
                            std::initializer_list<std::string_view>{"Escher", "EscherDelayStm"}}) {
        const auto stream = tw::read_cfb_stream(*container, path);
        if (stream && stream->size() > fat_bound && stream->size() > mini_bound) std::abort();
    }
    return 0;
}
