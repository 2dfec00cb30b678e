#pragma once
// libpng, the library, as the tests' and benchmarks' independent reference: PNG files written with the row
// filters asked for, and PNG files decoded without any transformation.

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <vector>

#include "common/byte_reader.h"

namespace tw::testsupport {

namespace png_reference_detail {

inline void append(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

inline void no_flush(png_structp) {}

struct Cursor {
    Bytes file;
    std::size_t at;
};

inline void read(png_structp png, png_bytep data, png_size_t length) {
    auto* cursor = static_cast<Cursor*>(png_get_io_ptr(png));
    if (length > cursor->file.size() - cursor->at) png_error(png, "read past the end");
    std::copy_n(cursor->file.data() + cursor->at, length, data);
    cursor->at += length;
}

// libpng reports a failure by a long jump back to setjmp. The two functions that call setjmp keep their buffers in
// their callers and touch no local after it that the jump could leave stale.
[[gnu::noinline]] inline bool write_rows(const png_const_bytep* rows, std::uint32_t width, std::uint32_t height,
                                         int colour_type, int filters, std::vector<std::uint8_t>* out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, append, no_flush);
    png_set_IHDR(png, info, width, height, 8, colour_type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, filters);
    png_write_info(png, info);
    png_write_rows(png, const_cast<png_bytepp>(rows), height);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

[[gnu::noinline]] inline bool read_rows(Cursor* cursor, std::vector<std::uint8_t>* pixels,
                                        std::vector<png_bytep>* rows) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, cursor, read);
    png_read_info(png, info);
    const std::size_t row_bytes = png_get_rowbytes(png, info);
    const std::uint32_t height = png_get_image_height(png, info);
    pixels->resize(row_bytes * height);
    rows->resize(height);
    for (std::uint32_t r = 0; r < height; ++r) (*rows)[r] = pixels->data() + r * row_bytes;
    png_read_image(png, rows->data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

}  // namespace png_reference_detail

// An 8-bit, non-interlaced PNG of the pixels (height rows of width * bytes_per_pixel bytes), each row filtered as
// libpng chooses among the allowed filters (PNG_FILTER_NONE ... PNG_ALL_FILTERS). Empty when libpng fails.
inline std::vector<std::uint8_t> png_reference_encode(std::uint32_t width, std::uint32_t height, int colour_type,
                                                      Bytes pixels, std::size_t bytes_per_pixel,
                                                      int filters = PNG_ALL_FILTERS) {
    std::vector<std::uint8_t> out;
    std::vector<png_const_bytep> rows(height);
    for (std::uint32_t r = 0; r < height; ++r) rows[r] = pixels.data() + std::size_t{r} * width * bytes_per_pixel;
    if (!png_reference_detail::write_rows(rows.data(), width, height, colour_type, filters, &out)) return {};
    return out;
}

// The pixels of a PNG as libpng decodes them, no transformation asked for. Empty when libpng refuses the file.
inline std::vector<std::uint8_t> png_reference_decode(Bytes file) {
    png_reference_detail::Cursor cursor{file, 0};
    std::vector<std::uint8_t> pixels;
    std::vector<png_bytep> rows;
    if (!png_reference_detail::read_rows(&cursor, &pixels, &rows)) return {};
    return pixels;
}

// The IDAT payloads of a well-formed PNG, joined in file order.
inline std::vector<std::uint8_t> png_idat_payload(Bytes file) {
    constexpr std::uint8_t kIdat[] = {'I', 'D', 'A', 'T'};
    std::vector<std::uint8_t> out;
    for (std::size_t at = 8; at + 12 <= file.size();) {
        const std::size_t length = *read_u32be(file, at);
        const Bytes type = file.subspan(at + 4, 4);
        if (length > file.size() - at - 12) break;
        if (std::ranges::equal(type, kIdat)) {
            const Bytes data = file.subspan(at + 8, length);
            out.insert(out.end(), data.begin(), data.end());
        }
        at += 12 + length;
    }
    return out;
}

}  // namespace tw::testsupport
