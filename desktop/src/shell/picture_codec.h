#pragma once
// Decoding pictures for the thumbnails and encoding the result, behind one small interface; the GdkPixbuf
// implementation is picture_codec_gdk.cpp.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "shell/resample.h"

namespace tw::shell {

enum class PictureFormat { Png, Jpeg, Gif, Tiff, Bmp };

// The decoder a file name asks for, by its extension in any ASCII case: png and apng, jpg, jpeg and jfif, gif,
// tif and tiff, bmp. The content is never looked at.
std::optional<PictureFormat> picture_format_for(const std::filesystem::path& path);

// No decoded picture may hold more pixels than this; larger claims are refused before anything is decoded.
inline constexpr std::uint64_t kPixelBudget = 100'000'000;

// A decoded picture, kept as the decoder returned it until it has been resampled.
class DecodedPicture {
public:
    virtual ~DecodedPicture() = default;
    virtual PixelView pixels() const = 0;
};

// Decodes the file's bytes (the first frame or page) with the decoder of format. Nothing when the bytes are not
// a picture of that format, when the picture claims more than kPixelBudget pixels, or when decoding fails.
std::unique_ptr<DecodedPicture> decode_picture(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                                               PictureFormat format);

// A baseline JPEG of the image at quality 72; nothing when encoding fails.
std::optional<std::vector<std::uint8_t>> encode_jpeg(const RgbImage& image);

// RFC 4648 Base64, standard alphabet, "=" padding, no line breaks.
std::string base64_text(std::span<const std::uint8_t> bytes);

}  // namespace tw::shell
