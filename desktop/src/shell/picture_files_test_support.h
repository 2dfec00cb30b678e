#pragma once
// Small picture files for the thumbnail tests, made by independent means: PNG through libpng, a PNG that only
// claims a huge size through zlib, BMP and GIF byte by byte, and TIFF through GdkPixbuf's writer. Also a reader of
// a JPEG file's frame header, to check what the encoder produced without decoding it.

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <png.h>
#include <zlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tw::shell::test {

using Pixels = std::vector<std::uint8_t>;

// A PNG of another sample layout: raw holds the samples as libpng's simplified format names them (16-bit
// formats take native-endian 16-bit samples).
inline Pixels png_of_format(std::uint32_t width, std::uint32_t height, png_uint_32 format, const void* raw) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = format;
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&image, nullptr, &size, 0, raw, 0, nullptr);
    Pixels png(size);
    if (!png_image_write_to_memory(&image, png.data(), &size, 0, raw, 0, nullptr)) return {};
    png.resize(size);
    return png;
}

// channels 3 (RGB) or 4 (RGBA); pixel(x, y, c) gives each sample.
template <typename PixelFn>
Pixels make_png(std::uint32_t width, std::uint32_t height, int channels, PixelFn pixel) {
    Pixels raw(std::size_t{width} * height * static_cast<std::size_t>(channels));
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            for (int c = 0; c < channels; ++c) {
                raw[(std::size_t{y} * width + x) * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] =
                    pixel(x, y, c);
            }
        }
    }
    return png_of_format(width, height, channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB, raw.data());
}

inline Pixels solid_png(std::uint32_t width, std::uint32_t height) {
    return make_png(width, height, 3, [](std::uint32_t x, std::uint32_t y, int c) {
        return static_cast<std::uint8_t>(c == 0 ? x * 7 : c == 1 ? y * 5 : 90);
    });
}

inline void put_u32be(Pixels& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

inline void png_chunk(Pixels& out, const char* type, const Pixels& data) {
    put_u32be(out, static_cast<std::uint32_t>(data.size()));
    Pixels body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    put_u32be(out, static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

// A complete 1-bit greyscale PNG of width x height black pixels: small on disk (rows of zeros deflate to almost
// nothing), but gigabytes once a decoder expands it to RGB.
inline Pixels huge_black_png(std::uint32_t width, std::uint32_t height) {
    Pixels out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Pixels header;
    put_u32be(header, width);
    put_u32be(header, height);
    header.insert(header.end(), {1, 0, 0, 0, 0});  // bit depth 1, greyscale, deflate, filter 0, no interlace
    png_chunk(out, "IHDR", header);

    z_stream z{};
    deflateInit(&z, 9);
    const Pixels row(1 + (width + 7) / 8, 0);  // filter byte 0, then the packed pixels
    Pixels compressed;
    std::uint8_t buffer[1 << 16];
    for (std::uint32_t y = 0; y < height; ++y) {
        z.next_in = const_cast<Bytef*>(row.data());
        z.avail_in = static_cast<uInt>(row.size());
        const int flush = y + 1 == height ? Z_FINISH : Z_NO_FLUSH;
        do {
            z.next_out = buffer;
            z.avail_out = sizeof buffer;
            deflate(&z, flush);
            compressed.insert(compressed.end(), buffer, buffer + (sizeof buffer - z.avail_out));
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    png_chunk(out, "IDAT", compressed);
    png_chunk(out, "IEND", {});
    return out;
}

// A 24-bit bottom-up BMP.
template <typename PixelFn>
Pixels make_bmp(std::uint32_t width, std::uint32_t height, PixelFn pixel) {
    const std::uint32_t stride = (width * 3 + 3) / 4 * 4;
    const std::uint32_t size = 54 + stride * height;
    Pixels out;
    auto u16 = [&](std::uint32_t v) { out.insert(out.end(), {std::uint8_t(v), std::uint8_t(v >> 8)}); };
    auto u32 = [&](std::uint32_t v) { u16(v & 0xFFFF); u16(v >> 16); };
    out.insert(out.end(), {'B', 'M'});
    u32(size); u32(0); u32(54);
    u32(40); u32(width); u32(height); u16(1); u16(24); u32(0); u32(stride * height); u32(2835); u32(2835); u32(0);
    u32(0);
    for (std::uint32_t row = 0; row < height; ++row) {
        const std::uint32_t y = height - 1 - row;
        for (std::uint32_t x = 0; x < width; ++x) {
            out.insert(out.end(), {pixel(x, y, 2), pixel(x, y, 1), pixel(x, y, 0)});
        }
        out.insert(out.end(), stride - width * 3, 0);
    }
    return out;
}

// A GIF with a two-colour table (black, white) and one frame per entry of frames, each frame a whole picture of
// one colour index. The image data restarts the code table before every pixel, so each code is 3 bits wide.
inline Pixels make_gif(std::uint16_t width, std::uint16_t height, const std::vector<int>& frames) {
    Pixels out = {'G', 'I', 'F', '8', '9', 'a'};
    auto u16 = [&](std::uint16_t v) { out.insert(out.end(), {std::uint8_t(v), std::uint8_t(v >> 8)}); };
    u16(width);
    u16(height);
    out.insert(out.end(), {0x80, 0, 0, 0, 0, 0, 255, 255, 255});  // global table of 2 colours
    for (int colour : frames) {
        out.insert(out.end(), {0x21, 0xF9, 4, 0, 10, 0, 0, 0});  // graphic control: 0.1 s delay
        out.push_back(0x2C);
        u16(0); u16(0); u16(width); u16(height);
        out.push_back(0);
        out.push_back(2);  // minimum code size: clear = 4, end = 5
        std::vector<int> codes;
        for (std::uint32_t i = 0; i < std::uint32_t{width} * height; ++i) {
            codes.push_back(4);
            codes.push_back(colour);
        }
        codes.push_back(5);
        Pixels data;
        std::uint32_t bits = 0;
        int count = 0;
        for (int code : codes) {
            bits |= static_cast<std::uint32_t>(code) << count;
            count += 3;
            while (count >= 8) {
                data.push_back(static_cast<std::uint8_t>(bits));
                bits >>= 8;
                count -= 8;
            }
        }
        if (count > 0) data.push_back(static_cast<std::uint8_t>(bits));
        for (std::size_t at = 0; at < data.size(); at += 255) {
            const std::size_t n = std::min<std::size_t>(255, data.size() - at);
            out.push_back(static_cast<std::uint8_t>(n));
            out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                       data.begin() + static_cast<std::ptrdiff_t>(at + n));
        }
        out.push_back(0);
    }
    out.push_back(0x3B);
    return out;
}

// A TIFF of a solid colour, through GdkPixbuf's writer.
inline Pixels solid_tiff(int width, int height) {
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
    gdk_pixbuf_fill(pixbuf, 0x3366CCFF);
    gchar* buffer = nullptr;
    gsize size = 0;
    gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "tiff", nullptr, nullptr);
    Pixels out(reinterpret_cast<std::uint8_t*>(buffer), reinterpret_cast<std::uint8_t*>(buffer) + size);
    g_free(buffer);
    g_object_unref(pixbuf);
    return out;
}

struct JpegFrame {
    std::uint8_t marker = 0;  // 0xC0 for a baseline frame
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The first frame header of a JPEG file, found by walking its marker segments.
inline std::optional<JpegFrame> jpeg_frame(const Pixels& jpeg) {
    if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) return std::nullopt;
    std::size_t at = 2;
    while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF) {
        const std::uint8_t marker = jpeg[at + 1];
        const std::size_t length = std::size_t{jpeg[at + 2]} << 8 | jpeg[at + 3];
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            if (at + 9 > jpeg.size()) return std::nullopt;
            return JpegFrame{marker, std::uint32_t{jpeg[at + 7]} << 8 | jpeg[at + 8],
                             std::uint32_t{jpeg[at + 5]} << 8 | jpeg[at + 6]};
        }
        at += 2 + length;
    }
    return std::nullopt;
}

}  // namespace tw::shell::test
