#pragma once
// A GIF cut after its first image, so that a decoder never works through the frames after it.

#include <cstdint>
#include <span>
#include <vector>

namespace tw::shell {

// The header, the colour table, the extensions before the first image and that image, then the trailer byte,
// copied into storage. A file that does not parse as far as the end of its first image is returned as it is,
// for the decoder to judge.
std::span<const std::uint8_t> gif_first_frame(std::span<const std::uint8_t> gif, std::vector<std::uint8_t>& storage);

}  // namespace tw::shell
