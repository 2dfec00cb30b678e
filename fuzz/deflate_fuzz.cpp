// fuzz-module: deflate inflate
// Compresses arbitrary bytes and inflates the result again with our own decoder: every stream zlib_compress
// returns must come back as exactly the input, and it is never longer than the stored stream of that input.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "deflate/deflate.h"
#include "inflate/inflate.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const tw::Bytes input(data, size);
    const std::vector<std::uint8_t> packed = tw::zlib_compress(input);
    // The stored stream: header, five bytes per piece of up to 65,535 bytes (one piece at least), checksum.
    const std::size_t pieces = std::max<std::size_t>(1, (size + 65534) / 65535);
    if (packed.size() > 2 + 5 * pieces + size + 4) __builtin_trap();
    const auto back = tw::zlib_decompress(packed, size);
    if (!back || back->size() != size || !std::equal(back->begin(), back->end(), input.begin())) __builtin_trap();
    return 0;
}
