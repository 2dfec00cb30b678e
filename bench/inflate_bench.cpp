// bench-module: inflate
// Our zlib_decompress and inflate_raw against zlib's inflate on the same streams, in MB/s of output.
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "inflate/inflate.h"
#include "inflate/inflate_test_support.h"

namespace {

using Clock = std::chrono::steady_clock;
using tw::inflate_test::Wrap;

// Runs fn repeatedly for at least min_seconds and returns the best rate in MB/s of `bytes` per call.
template <typename Fn>
double best_rate(std::size_t bytes, Fn&& fn) {
    // Calls fn at least once, and keeps calling until 0.4 s have passed in total, keeping the
    // fastest single call. A call too short for the clock to register (s equal to zero) is skipped
    // rather than counted as an infinite rate. For example, 8,388,608 bytes in 5 ms gives about
    // 1677.7 MB/s.
    constexpr double min_seconds = 0.4;
    double best = 0;
    const auto start = Clock::now();
    do {
        const auto t0 = Clock::now();
        fn();
        const double s = std::chrono::duration<double>(Clock::now() - t0).count();
        if (s > 0) best = std::max(best, static_cast<double>(bytes) / s / 1e6);
    } while (std::chrono::duration<double>(Clock::now() - start).count() < min_seconds);
    return best;
}

// Inflates packed into the caller's preallocated out in a single Z_FINISH call. windowBits -15
// selects a raw deflate stream and 15 a zlib-wrapped one. Success requires Z_STREAM_END, so output
// that does not fit in out counts as failure; inflateEnd runs whenever init succeeded.
bool zlib_inflate(const std::vector<std::uint8_t>& packed, std::vector<std::uint8_t>& out, bool raw) {
    z_stream z{};
    if (inflateInit2(&z, raw ? -15 : 15) != Z_OK) return false;
    z.next_in = const_cast<Bytef*>(packed.data());
    z.avail_in = static_cast<uInt>(packed.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = inflate(&z, Z_FINISH);
    inflateEnd(&z);
    return rc == Z_STREAM_END;
}

// Each timed call adds to this volatile sink, so the decoded result is used and the work cannot be
// discarded as having no effect.
volatile std::size_t g_sink = 0;

// The round trip is checked once, outside timing, before anything is measured. That is why the
// timed lambda can dereference r without a check; on a mismatch the row is reported as failed and
// skipped.
void run(const char* name, const std::vector<std::uint8_t>& data, int level, Wrap wrap) {
    const auto packed = tw::inflate_test::zlib_compress_with(data, level, Z_DEFAULT_STRATEGY, wrap);
    const bool raw = wrap == Wrap::Raw;
    auto check = raw ? tw::inflate_raw(packed, data.size()) : tw::zlib_decompress(packed, data.size());
    if (!check || *check != data) {
        std::printf("%-22s FAILED to round-trip\n", name);
        return;
    }
    std::vector<std::uint8_t> out(data.size());
    const double ours = best_rate(data.size(), [&] {
        auto r = raw ? tw::inflate_raw(packed, data.size()) : tw::zlib_decompress(packed, data.size());
        g_sink = g_sink + r->size();
    });
    const double theirs = best_rate(data.size(), [&] {
        // The output buffer is allocated per call, as ours is.
        std::vector<std::uint8_t> buffer(data.size());
        zlib_inflate(packed, buffer, raw);
        g_sink = g_sink + buffer[0];
    });
    std::printf("%-22s %-4s level %d  in %8zu out %9zu  ours %8.1f MB/s  zlib %8.1f MB/s  ratio %.2f\n", name,
                raw ? "raw" : "zlib", level, packed.size(), data.size(), ours, theirs, ours / theirs);
}

}  // namespace

int main() {
    using namespace tw::inflate_test;
    // Generates 8 MiB of each sample kind. Each is run zlib-wrapped and raw at level 6, then text
    // at level 1 and the picture at level 9, zlib-wrapped only.
    const std::size_t n = 8 << 20;
    const auto text = text_like(n, 1);
    const auto picture = picture_like(n, 2);
    const auto random = random_bytes(n, 3);
    for (Wrap wrap : {Wrap::Zlib, Wrap::Raw}) {
        run("text-like", text, 6, wrap);
        run("picture-like", picture, 6, wrap);
        run("incompressible", random, 6, wrap);
    }
    run("text-like", text, 1, Wrap::Zlib);
    run("picture-like", picture, 9, Wrap::Zlib);

    // Real documents, all concatenated, when the corpus is present.
    std::vector<std::uint8_t> real;
    // Passing ec makes a missing or unreadable corpus directory end the loop quietly instead of
    // throwing; real then stays empty and the corpus row is skipped.
    std::error_code ec;
    for (const auto& e : std::filesystem::recursive_directory_iterator(TW_CORPUS_DIR, ec)) {
        if (!e.is_regular_file()) continue;
        std::ifstream in(e.path(), std::ios::binary);
        real.insert(real.end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (!real.empty()) run("corpus .pub files", real, 6, Wrap::Zlib);
    return 0;
}
