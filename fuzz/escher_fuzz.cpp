// fuzz-module: mspub_frames mspub_escher mspub_property mspub_model
// Reads the input as a drawing stream and places its drawings twice: on a default publication (page size
// unknown) and on one with a page size and pages, so the whole placement runs. The streaming path and the
// listed-drawings path must agree, and no frame is both on a page and beside the pages. The picture store is read
// as well, and resolving the frames' pictures through it leaves each frame a picture or a reason, never both.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "mspub/escher/escher.h"
#include "mspub/frames/frames.h"

namespace {

tw::ParsedPublication laid_out() {
    tw::ParsedPublication pub;
    pub.page_width_emu = 7560000;
    pub.page_height_emu = 10692000;
    pub.shape_item_count = 3;
    tw::PageStructure master;
    master.is_master = true;
    master.shape_ids = {1, 2};
    tw::PageStructure first;
    first.shape_ids = {2, 3, 1025};
    tw::PageStructure second;
    second.shape_ids = {4, 1026};
    tw::PageStructure scratch;
    scratch.shape_ids = {5, 1027};
    scratch.beside_pages = true;
    pub.page_structures = {first, second, master, scratch};
    return pub;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const tw::Bytes stream(data, size);
    {
        tw::ParsedPublication pub;
        std::vector<std::string> warnings;
        tw::place_drawing_stream(pub, stream, {}, warnings);
    }
    tw::ParsedPublication streamed = laid_out();
    tw::ParsedPublication listed = laid_out();
    std::vector<std::string> streamed_warnings;
    std::vector<std::string> listed_warnings;
    const std::uint64_t a = tw::place_drawing_stream(streamed, stream, {}, streamed_warnings);
    const std::uint64_t b = tw::place_frames(listed, tw::scan_drawing_stream(stream), {}, listed_warnings);
    if (a != b || streamed.frames != listed.frames || streamed_warnings != listed_warnings ||
        streamed.fill_picture_ids != listed.fill_picture_ids) {
        __builtin_trap();
    }
    for (const tw::PlacedFrame& frame : streamed.frames) {
        if (frame.page && frame.beside_pages) __builtin_trap();
    }
    const std::vector<tw::PictureRecordStart> starts = {{0, 1}, {100, 2}};
    tw::resolve_pictures(streamed, tw::read_picture_store(stream), starts);
    for (const tw::PlacedFrame& frame : streamed.frames) {
        if (frame.picture && frame.unresolved_picture) __builtin_trap();
    }
    return 0;
}
