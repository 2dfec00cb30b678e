// bench-module: lib_layout testsupport_pub_writer
// The layout assembly on a hostile publication: 65,536 frames over 4,096 pages and 10,000 pictures, with every
// kind of look-up the notes need (refused, failed, missing, off-page, beyond the pages, without a position,
// pattern fills, unused, picture-store entries that lead nowhere), cropped pictures, and many frames sharing each
// story as one long chain of linked frames that the story flows through. The same shape at 1/16 of the size is the
// reference: time per frame should stay flat as the file grows (a quadratic look-up would make it 16 times worse).
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "lib/layout/layout.h"
#include "testsupport/pub_writer/pub_writer.h"

namespace {

tw::ParsedPublication hostile(std::uint64_t frames, std::uint64_t pictures) {
    tw::ParsedPublication p;
    p.is_2002_or_later = true;
    p.page_width_emu = 7'560'000;
    p.page_height_emu = 10'692'000;
    p.page_structures.resize(4096);
    const std::vector<std::uint8_t> jpeg = tw::testsupport::sample_jpeg();
    for (std::uint64_t n = 1; n <= pictures; ++n) {
        if (n % 10 == 0) {
            p.picture_failures.push_back(tw::PictureFailure{"Picture", "damaged", n});
        } else if (n % 10 == 1) {
            p.pictures.push_back(tw::EmbeddedPicture{std::vector<std::uint8_t>(32, 1), n, tw::PictureKind::Wmf});
        } else {
            p.pictures.push_back(tw::EmbeddedPicture{jpeg, n, tw::PictureKind::Jpeg});
        }
        if (n % 7 == 0) p.fill_picture_ids.push_back(n);
    }
    std::string long_story;
    for (int i = 0; i < 400; ++i) long_story += "A paragraph of text that runs on over more than one line\r";
    for (std::uint64_t i = 0; i < 512; ++i) {
        p.stories.push_back(tw::Story{long_story, {}, static_cast<std::uint32_t>(i)});
    }
    std::vector<std::uint32_t> next_in_chain(600, 0);
    for (std::uint64_t i = 0; i < frames; ++i) {
        tw::PlacedFrame f;
        f.page = i % 4100;  // a few land beyond the last page
        const auto x = static_cast<std::int32_t>((i % 50) * 150'000) - (i % 97 == 0 ? 9'000'000 : 0);
        const auto y = static_cast<std::int32_t>((i % 70) * 150'000);
        if (i % 31 != 0) f.rect = tw::EmuRect{x, y, x + 600'000, y + 400'000};
        switch (i % 4) {
            case 0:
                f.kind = tw::FrameKind::TextFrame;
                f.textbox = static_cast<std::uint32_t>(i % 600);
                f.chain_position = next_in_chain[i % 600]++;
                break;
            case 1:
            case 2:
                f.kind = tw::FrameKind::Picture;
                f.picture = 1 + (i * 7919) % (pictures + pictures / 10);  // some numbers lead nowhere
                if (i % 13 == 0) f.crop = tw::PictureCrop{.top = 6553, .bottom = 0, .left = 13107, .right = -6553};
                if (i % 17 == 0) {
                    f.unresolved_picture = tw::UnresolvedPicture{*f.picture, tw::PictureGap::DeletedEntry};
                    f.picture.reset();
                }
                break;
            default: f.kind = tw::FrameKind::Shape; break;
        }
        p.frames.push_back(f);
    }
    return p;
}

double seconds_to_assemble(const tw::ParsedPublication& p, std::size_t& pages) {
    const auto start = std::chrono::steady_clock::now();
    const std::optional<tw::LayoutDocument> doc = tw::assemble_layout(p, "Microsoft Publisher 2002-2019");
    const auto stop = std::chrono::steady_clock::now();
    pages = doc ? doc->pages.size() : 0;
    return std::chrono::duration<double>(stop - start).count();
}

}  // namespace

int main() {
    const tw::ParsedPublication small = hostile(65'536 / 16, 10'000 / 16);
    const tw::ParsedPublication large = hostile(65'536, 10'000);
    std::size_t small_pages = 0;
    std::size_t large_pages = 0;
    double small_best = 1e9;
    double large_best = 1e9;
    for (int run = 0; run < 3; ++run) {
        small_best = std::min(small_best, seconds_to_assemble(small, small_pages));
        large_best = std::min(large_best, seconds_to_assemble(large, large_pages));
    }
    std::printf("assemble_layout %6zu frames %5zu pictures: %8.3f ms (%zu pages)\n", small.frames.size(),
                small.pictures.size() + small.picture_failures.size(), small_best * 1e3, small_pages);
    std::printf("assemble_layout %6zu frames %5zu pictures: %8.3f ms (%zu pages)\n", large.frames.size(),
                large.pictures.size() + large.picture_failures.size(), large_best * 1e3, large_pages);
    std::printf("time per frame, large / small: %.2f (1 is linear; a quadratic look-up gives about 16)\n",
                (large_best / static_cast<double>(large.frames.size())) /
                    (small_best / static_cast<double>(small.frames.size())));
    return 0;
}
