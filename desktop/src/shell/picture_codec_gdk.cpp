// Pictures through GdkPixbuf. The decoder is always the one the file's extension names, created by type, so the
// library never sniffs the content; the size the picture claims is checked before any pixel is decoded.

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <array>
#include <memory>

#include "shell/gif_first_frame.h"
#include "shell/paths.h"
#include "shell/picture_codec.h"

namespace tw::shell {

namespace {

struct FormatName {
    std::string_view extension;
    PictureFormat format;
};

constexpr std::array<FormatName, 9> kExtensions = {{
    {"png", PictureFormat::Png},
    {"apng", PictureFormat::Png},
    {"jpg", PictureFormat::Jpeg},
    {"jpeg", PictureFormat::Jpeg},
    {"jfif", PictureFormat::Jpeg},
    {"gif", PictureFormat::Gif},
    {"tif", PictureFormat::Tiff},
    {"tiff", PictureFormat::Tiff},
    {"bmp", PictureFormat::Bmp},
}};

// GdkPixbuf's name of each format's loader.
const char* loader_type(PictureFormat format) {
    switch (format) {
        case PictureFormat::Png: return "png";
        case PictureFormat::Jpeg: return "jpeg";
        case PictureFormat::Gif: return "gif";
        case PictureFormat::Tiff: return "tiff";
        case PictureFormat::Bmp: return "bmp";
    }
    return "";
}

bool within_budget(int width, int height) {
    return width > 0 && height > 0 &&
           static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) <= kPixelBudget;
}

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
using LoaderPtr = std::unique_ptr<GdkPixbufLoader, GObjectUnref>;
using PixbufPtr = std::unique_ptr<GdkPixbuf, GObjectUnref>;

class PixbufPicture final : public DecodedPicture {
public:
    explicit PixbufPicture(PixbufPtr pixbuf) : pixbuf_(std::move(pixbuf)) {}

    PixelView pixels() const override {
        GdkPixbuf* p = pixbuf_.get();
        return {static_cast<std::uint32_t>(gdk_pixbuf_get_width(p)), static_cast<std::uint32_t>(gdk_pixbuf_get_height(p)),
                static_cast<std::uint32_t>(gdk_pixbuf_get_n_channels(p)),
                static_cast<std::size_t>(gdk_pixbuf_get_rowstride(p)), gdk_pixbuf_read_pixels(p)};
    }

private:
    PixbufPtr pixbuf_;
};

// The claimed size, read by the library without decoding pixels; it must be the format the extension names.
bool claimed_size_acceptable(const std::filesystem::path& path, PictureFormat format) {
    int width = 0;
    int height = 0;
    GdkPixbufFormat* found = gdk_pixbuf_get_file_info(path.c_str(), &width, &height);
    if (found == nullptr) return false;
    gchar* name = gdk_pixbuf_format_get_name(found);
    const bool same_format = name != nullptr && std::string_view(name) == loader_type(format);
    g_free(name);
    return same_format && within_budget(width, height);
}

// The loader reports the size before it allocates the picture. A size over the budget (the file may have changed
// since it was checked) is answered with a target size of 0 x 0, which makes the loader give up unallocated.
void on_size_prepared(GdkPixbufLoader* loader, int width, int height, gpointer refused) {
    if (within_budget(width, height)) return;
    *static_cast<bool*>(refused) = true;
    gdk_pixbuf_loader_set_size(loader, 0, 0);
}

}  // namespace

std::optional<PictureFormat> picture_format_for(const std::filesystem::path& path) {
    const std::string extension = lower_extension(path);
    for (const FormatName& entry : kExtensions) {
        if (extension == entry.extension) return entry.format;
    }
    return std::nullopt;
}

std::unique_ptr<DecodedPicture> decode_picture(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                                               PictureFormat format) {
    if (!claimed_size_acceptable(path, format)) return nullptr;
    // The loader decodes every frame of an animation, and the time it takes grows faster than the number of
    // frames; only the first is ever shown.
    std::vector<std::uint8_t> storage;
    if (format == PictureFormat::Gif) bytes = gif_first_frame(bytes, storage);

    GError* error = nullptr;
    LoaderPtr loader(gdk_pixbuf_loader_new_with_type(loader_type(format), &error));
    if (!loader) {
        g_clear_error(&error);
        return nullptr;
    }
    bool refused = false;
    g_signal_connect(loader.get(), "size-prepared", G_CALLBACK(on_size_prepared), &refused);
    const bool written = gdk_pixbuf_loader_write(loader.get(), bytes.data(), bytes.size(), &error) != FALSE;
    g_clear_error(&error);
    // Closing is needed in every case: it ends the load, and it is where some loaders decode.
    const bool closed = gdk_pixbuf_loader_close(loader.get(), &error) != FALSE;
    g_clear_error(&error);
    if (!written || !closed || refused) return nullptr;

    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());
    if (pixbuf == nullptr || gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB ||
        gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 || gdk_pixbuf_get_n_channels(pixbuf) < 3 ||
        !within_budget(gdk_pixbuf_get_width(pixbuf), gdk_pixbuf_get_height(pixbuf))) {
        return nullptr;
    }
    g_object_ref(pixbuf);
    return std::make_unique<PixbufPicture>(PixbufPtr(pixbuf));
}

std::optional<std::vector<std::uint8_t>> encode_jpeg(const RgbImage& image) {
    if (image.width == 0 || image.height == 0 || image.pixels.size() != std::size_t{image.width} * image.height * 3) {
        return std::nullopt;
    }
    PixbufPtr pixbuf(gdk_pixbuf_new_from_data(image.pixels.data(), GDK_COLORSPACE_RGB, FALSE, 8,
                                              static_cast<int>(image.width), static_cast<int>(image.height),
                                              static_cast<int>(image.width * 3), nullptr, nullptr));
    if (!pixbuf) return std::nullopt;
    gchar* buffer = nullptr;
    gsize size = 0;
    GError* error = nullptr;
    const gboolean saved =
        gdk_pixbuf_save_to_buffer(pixbuf.get(), &buffer, &size, "jpeg", &error, "quality", "72", nullptr);
    g_clear_error(&error);
    if (!saved || buffer == nullptr) {
        g_free(buffer);
        return std::nullopt;
    }
    std::vector<std::uint8_t> jpeg(reinterpret_cast<const std::uint8_t*>(buffer),
                                   reinterpret_cast<const std::uint8_t*>(buffer) + size);
    g_free(buffer);
    return jpeg;
}

std::string base64_text(std::span<const std::uint8_t> bytes) {
    gchar* encoded = g_base64_encode(bytes.data(), bytes.size());
    std::string text(encoded != nullptr ? encoded : "");
    g_free(encoded);
    return text;
}

}  // namespace tw::shell
