// bench-module: deflate inflate
// zlib_compress against zlib's compress2 at level 6 on text-like, picture-like, PNG-filtered picture and
// incompressible data: speed (input megabytes per second) and compressed size, with the ratios ours/zlib. Our time
// includes the inflate-back self-check; a second line splits it into the compressed attempt and the check. The
// PNG-filtered rows are what the layout PDF re-packs: the colour plane of a picture after PNG row filtering.

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "deflate/deflate.h"
#include "deflate/deflate_internal.h"
#include "deflate/sample_data.h"
#include "inflate/inflate.h"
#include "bench_timing.h"

namespace {

using Buffer = std::vector<std::uint8_t>;

constexpr int kRounds = 5;

Buffer zlib_level6(const Buffer& data) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    Buffer out(size);
    compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), 6);
    out.resize(size);
    return out;
}

bool zlib_inflates_to(const Buffer& stream, const Buffer& expected) {
    Buffer out(expected.size() + 1);
    uLongf size = static_cast<uLongf>(out.size());
    if (uncompress(out.data(), &size, stream.data(), static_cast<uLong>(stream.size())) != Z_OK) {
        return false;
    }
    out.resize(size);
    return out == expected;
}

bool run(const char* name, const Buffer& data) {
    Buffer ours;
    Buffer theirs;
    Buffer attempt;
    // The contenders take turns within each round so that a drift of the clock hits them alike; each keeps its best.
    double t_ours = 1e9, t_zlib = 1e9, t_attempt = 1e9, t_check = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        t_zlib = std::min(t_zlib, time_once([&] { theirs = zlib_level6(data); }));
        t_ours = std::min(t_ours, time_once([&] { ours = tw::zlib_compress(data); }));
        t_attempt = std::min(t_attempt,
                             time_once([&] { attempt = tw::deflate_detail::build_compressed_stream(data); }));
        t_check = std::min(t_check, time_once([&] { (void)tw::zlib_decompress(attempt, data.size()); }));
    }
    if (!zlib_inflates_to(ours, data)) {
        std::printf("deflate %s: OUTPUT DOES NOT INFLATE BACK\n", name);
        return false;
    }
    const double mb = static_cast<double>(data.size()) / 1e6;
    const double ours_speed = mb / t_ours;
    const double zlib_speed = mb / t_zlib;
    std::printf("deflate %-14s %9zu B: ours %7.1f MB/s %9zu B | zlib-6 %7.1f MB/s %9zu B | "
                "size ours/zlib %.3f | speed ours/zlib %.2f\n",
                name, data.size(), ours_speed, ours.size(), zlib_speed, theirs.size(),
                static_cast<double>(ours.size()) / static_cast<double>(theirs.size()), ours_speed / zlib_speed);
    std::printf("        %-14s  ours split: compressed attempt %7.1f MB/s (%zu B, %s), inflate-back check %7.1f MB/s\n",
                "", mb / t_attempt, attempt.size(), ours.size() == attempt.size() ? "kept" : "stored stream kept",
                mb / t_check);
    return true;
}

}  // namespace

int main() {
    namespace s = tw::deflate_samples;
    bool ok = true;
    ok &= run("text-like", s::text_like(8u << 20, 1));
    ok &= run("picture-like", s::picture_like(1600, 1200, 2));
    ok &= run("png-filtered", s::png_filtered(s::picture_like(1600, 1200, 4), 1600 * 3, 3));
    ok &= run("incompressible", s::random_bytes(4u << 20, 3));
    return ok ? 0 : 1;
}
