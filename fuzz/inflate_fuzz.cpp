// fuzz-module: inflate
// Drives both entry points over arbitrary bytes under a 1 MiB cap: only reported errors may come out. The
// first byte picks the cap (so small caps that cut inside blocks are reached too) and which entry point runs.
#include <cstddef>
#include <cstdint>

#include "inflate/inflate.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t kCap = std::size_t{1} << 20;
    if (size == 0) {
        (void)tw::inflate_raw({}, kCap);
        return 0;
    }
    const std::uint8_t selector = data[0];
    const tw::Bytes rest(data + 1, size - 1);
    const std::size_t cap = (selector & 0x40) != 0 ? static_cast<std::size_t>(selector & 0x3F) * 97 : kCap;
    if ((selector & 0x80) != 0) {
        auto out = tw::zlib_decompress(rest, cap);
        if (out && out->size() > cap) __builtin_trap();
    } else {
        auto out = tw::inflate_raw(rest, cap);
        if (out && out->size() > cap) __builtin_trap();
    }
    return 0;
}
