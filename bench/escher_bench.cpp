// bench-module: mspub_frames mspub_escher mspub_property mspub_model testsupport_escher_writer
// Placing a large drawing stream of many small drawings: place_drawing_stream, which keeps only the best drawing
// while it reads, against listing every drawing first and then choosing (scan_drawing_stream + place_frames).
// Prints time and peak heap bytes of each, with the ratios ours/listed.
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "mspub/escher/escher.h"
#include "mspub/frames/frames.h"
#include "testsupport/escher_writer/escher_writer.h"

namespace {

// g_live counts the usable bytes of the blocks currently held through the replaced operators
// below; g_peak holds the highest g_live reached since measure last reset it.
std::size_t g_live = 0;
std::size_t g_peak = 0;

// Counts malloc_usable_size rather than n, so the figures include the allocator's rounding. A
// zero-byte request becomes one byte so that a distinct pointer comes back, and a failed malloc
// throws as the standard operator new does.
void* counted_alloc(std::size_t n) {
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    g_live += malloc_usable_size(p);
    if (g_live > g_peak) g_peak = g_live;
    return p;
}

// Subtracts the same usable size that counted_alloc added for this block, so g_live returns to its
// earlier value once the block is gone; null is ignored, as delete allows.
void counted_free(void* p) {
    if (!p) return;
    g_live -= malloc_usable_size(p);
    std::free(p);
}

}  // namespace

// Replacing the global operators routes every new and delete in the program through the counters,
// including those in the code under measurement and in the standard containers. The sized deletes
// ignore their size argument and use malloc_usable_size instead.
void* operator new(std::size_t n) { return counted_alloc(n); }
void* operator new[](std::size_t n) { return counted_alloc(n); }
void operator delete(void* p) noexcept { counted_free(p); }
void operator delete[](void* p) noexcept { counted_free(p); }
void operator delete(void* p, std::size_t) noexcept { counted_free(p); }
void operator delete[](void* p, std::size_t) noexcept { counted_free(p); }

namespace {

// placed is whatever the measured function returns, which is its count of frames placed.
struct Measure {
    double seconds = 0;
    std::size_t peak_bytes = 0;
    std::uint64_t placed = 0;
};

// Resets g_peak to the current live count just before the call, so peak_bytes is the high-water
// mark above what was already held. For example, 2 MB live at the start and a 9 MB peak gives 7
// MB. pub and warnings are built before base is read, so their starting allocations are excluded,
// but any growth during f is counted.
template <typename F>
Measure measure(F&& f) {
    tw::ParsedPublication pub;
    pub.page_width_emu = 7560000;
    pub.page_height_emu = 10692000;
    std::vector<std::string> warnings;
    const std::size_t base = g_live;
    g_peak = g_live;
    const auto start = std::chrono::steady_clock::now();
    Measure m;
    m.placed = f(pub, warnings);
    m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    m.peak_bytes = g_peak - base;
    return m;
}

}  // namespace

int main() {
    using tw::testsupport::ShapeSpec;
    constexpr std::uint32_t kDrawings = 4000;
    constexpr std::uint32_t kShapesPerDrawing = 50;
    std::vector<std::vector<ShapeSpec>> drawings(kDrawings);
    for (std::uint32_t d = 0; d < kDrawings; ++d) {
        for (std::uint32_t s = 0; s < kShapesPerDrawing; ++s) {
            ShapeSpec spec;
            spec.anchor = tw::testsupport::WriterRect{0, 0, 1, 1};
            spec.client_id = s;
            drawings[d].push_back(spec);
        }
    }
    const std::vector<std::uint8_t> stream = tw::testsupport::drawing_stream(drawings);
    drawings.clear();
    drawings.shrink_to_fit();

    // Each contender gets a fresh publication from measure. Ours reads the stream directly, while
    // listed first builds the whole list through scan_drawing_stream, and that list's allocations
    // fall inside the listed measurement.
    const Measure ours = measure([&](tw::ParsedPublication& pub, std::vector<std::string>& warnings) {
        return tw::place_drawing_stream(pub, stream, {}, warnings);
    });
    const Measure listed = measure([&](tw::ParsedPublication& pub, std::vector<std::string>& warnings) {
        return tw::place_frames(pub, tw::scan_drawing_stream(stream), {}, warnings);
    });
    std::printf("drawing stream %.1f MB, %u drawings of %u shapes, %llu frames placed (listed: %llu)\n",
                stream.size() / 1e6, kDrawings, kShapesPerDrawing + 1, static_cast<unsigned long long>(ours.placed),
                static_cast<unsigned long long>(listed.placed));
    std::printf("time: ours %.3f s, listed %.3f s, ratio %.2f\n", ours.seconds, listed.seconds,
                ours.seconds / listed.seconds);
    // A ratio below one means ours held less heap at its peak than the list-first path did.
    std::printf("peak heap: ours %.2f MB, listed %.2f MB, ratio %.4f\n", ours.peak_bytes / 1e6,
                listed.peak_bytes / 1e6, static_cast<double>(ours.peak_bytes) / static_cast<double>(listed.peak_bytes));
    return 0;
}
