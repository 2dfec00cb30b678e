#include "shell/gif_first_frame.h"

#include <optional>

namespace tw::shell {

namespace {

constexpr std::size_t kHeaderSize = 13;           // signature, logical screen size, flags, background, aspect
constexpr std::size_t kImageDescriptorSize = 10;  // separator, position, size, flags
constexpr std::uint8_t kExtension = 0x21;
constexpr std::uint8_t kImage = 0x2C;
constexpr std::uint8_t kTrailer = 0x3B;

// The size of a colour table announced by a flags byte (bit 7 set; bits 0-2 give 2^(n+1) entries).
std::size_t colour_table_size(std::uint8_t flags) {
    return (flags & 0x80) != 0 ? std::size_t{3} << ((flags & 0x07) + 1) : 0;
}

// The position after a run of data sub-blocks that starts at `at` (each a length byte and that many bytes,
// ended by a zero length), or nothing when the data ends first.
std::optional<std::size_t> after_sub_blocks(std::span<const std::uint8_t> gif, std::size_t at) {
    while (at < gif.size()) {
        const std::size_t length = gif[at];
        ++at;
        if (length == 0) return at;
        at += length;
    }
    return std::nullopt;
}

}  // namespace

std::span<const std::uint8_t> gif_first_frame(std::span<const std::uint8_t> gif, std::vector<std::uint8_t>& storage) {
    if (gif.size() < kHeaderSize) return gif;
    std::size_t at = kHeaderSize + colour_table_size(gif[10]);
    // Every step moves forward by at least one byte, so the walk ends within the file's length.
    while (at < gif.size()) {
        if (gif[at] == kExtension) {
            const auto next = after_sub_blocks(gif, at + 2);  // introducer and label, then the blocks
            if (!next) return gif;
            at = *next;
        } else if (gif[at] == kImage) {
            if (at + kImageDescriptorSize > gif.size()) return gif;
            const std::size_t code_size_at = at + kImageDescriptorSize + colour_table_size(gif[at + 9]);
            const auto end = after_sub_blocks(gif, code_size_at + 1);
            if (!end) return gif;
            storage.assign(gif.begin(), gif.begin() + static_cast<std::ptrdiff_t>(*end));
            storage.push_back(kTrailer);
            return storage;
        } else {
            return gif;
        }
    }
    return gif;
}

}  // namespace tw::shell
