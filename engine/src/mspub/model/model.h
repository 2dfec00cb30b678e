#pragma once
// What the Publisher reader recovers from a .pub file. Every reader of the mspub module fills its part of a
// ParsedPublication; the recovery engine only reads it. Nothing here refers into the file's bytes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

// A rectangle in EMU (36,000 per millimetre), page-relative unless said otherwise.
struct EmuRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    bool operator==(const EmuRect&) const = default;
};

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;

    bool operator==(const Rgb&) const = default;
};

inline constexpr std::uint8_t kAlignLeft = 0;
inline constexpr std::uint8_t kAlignCentre = 1;
inline constexpr std::uint8_t kAlignRight = 2;
inline constexpr std::uint8_t kAlignJustify = 3;
inline constexpr std::uint8_t kAlignNone = 255;

// One run of character formatting in a story.
struct TextRun {
    // The font index as stored; it indexes the font table in the order the file stores it.
    std::optional<std::uint16_t> font;
    // The font name that index resolved to through the table position the run was stored with; absent when that
    // table record had no usable name. Writers use this rather than indexing `fonts` themselves.
    std::optional<std::string> font_name;
    std::optional<float> size_pt;
    std::uint64_t length = 0;  // UTF-16 units, clipped to the story
    std::optional<Rgb> colour;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    std::uint8_t alignment = kAlignNone;  // kAlignLeft .. kAlignJustify, or kAlignNone

    bool operator==(const TextRun&) const = default;
};

// A Quill text story.
struct Story {
    std::string text;  // UTF-8
    std::vector<TextRun> runs;
    std::optional<std::uint32_t> id;

    bool operator==(const Story&) const = default;
};

// One page chunk of the layout directory.
struct PageStructure {
    std::vector<std::uint32_t> shape_ids;
    std::optional<std::string> name;
    bool is_master = false;
    // Kept beside the document's pages rather than being one of them: the scratch area, or a holder of copies.
    bool beside_pages = false;

    bool operator==(const PageStructure&) const = default;
};

// The structures that are pages of the document. In a publication's list they come first, in page order, so the
// page index of a frame counts these alone.
constexpr bool is_document_page(const PageStructure& structure) {
    return !structure.is_master && !structure.beside_pages;
}

enum class FrameKind { TextFrame, Table, Picture, Shape };

constexpr std::string_view frame_kind_label(FrameKind kind) {
    switch (kind) {
        case FrameKind::TextFrame: return "text frame";
        case FrameKind::Table: return "table";
        case FrameKind::Picture: return "picture";
        case FrameKind::Shape: return "shape";
    }
    return "shape";
}

// What a picture shape cuts away from each side of its picture: signed 16.16 fixed-point fractions of the picture's
// height (top, bottom) or width (left, right). A negative value adds empty space on that side.
struct PictureCrop {
    std::int32_t top = 0;
    std::int32_t bottom = 0;
    std::int32_t left = 0;
    std::int32_t right = 0;

    bool operator==(const PictureCrop&) const = default;
};

// Why a shape that names a picture through the drawing's picture store shows none.
enum class PictureGap {
    DeletedEntry,      // the entry is empty: the picture was deleted from the document
    NoSuchEntry,       // the store has no entry of that number
    NoRecordAtOffset,  // the entry points where no picture record of the picture stream starts
};

struct UnresolvedPicture {
    std::uint64_t entry = 0;  // the picture-store entry the shape names, from 1
    PictureGap gap = PictureGap::DeletedEntry;

    bool operator==(const UnresolvedPicture&) const = default;
};

// A frame on the layout: from a shape of the chosen drawing, or from a layout item of the layout trailer.
struct PlacedFrame {
    std::optional<std::uint64_t> page;      // index among the document's pages (see is_document_page)
    std::optional<std::uint64_t> picture;   // picture record number (from 1)
    std::optional<std::uint32_t> textbox;   // story id
    std::optional<EmuRect> rect;            // page-relative
    FrameKind kind = FrameKind::Shape;
    // Listed only by a structure kept beside the pages (the scratch area, a holder): it is on no page.
    bool beside_pages = false;
    // The frame's 0-based place in the chain of linked frames its story flows through.
    std::optional<std::uint32_t> chain_position{};
    std::optional<PictureCrop> crop{};
    // Set when the shape names a picture that could not be resolved to a picture record; picture is then absent.
    std::optional<UnresolvedPicture> unresolved_picture{};

    bool operator==(const PlacedFrame&) const = default;
};

// Png .. Pict as the format lists them; Gif is a PNG-type record whose payload is really a GIF picture.
enum class PictureKind { Png, Jpeg, Tiff, Bmp, Wmf, Emf, Pict, Gif };

constexpr std::string_view picture_kind_label(PictureKind kind) {
    switch (kind) {
        case PictureKind::Png: return "PNG";
        case PictureKind::Jpeg: return "JPEG";
        case PictureKind::Tiff: return "TIFF";
        case PictureKind::Bmp: return "BMP (rebuilt from embedded DIB)";
        case PictureKind::Wmf: return "WMF (decompressed metafile)";
        case PictureKind::Emf: return "EMF (decompressed metafile)";
        case PictureKind::Pict: return "PICT (decompressed metafile)";
        case PictureKind::Gif: return "GIF image";
    }
    return "PNG";
}

constexpr std::string_view picture_kind_extension(PictureKind kind) {
    switch (kind) {
        case PictureKind::Png: return "png";
        case PictureKind::Jpeg: return "jpg";
        case PictureKind::Tiff: return "tif";
        case PictureKind::Bmp: return "bmp";
        case PictureKind::Wmf: return "wmf";
        case PictureKind::Emf: return "emf";
        case PictureKind::Pict: return "pict";
        case PictureKind::Gif: return "gif";
    }
    return "bin";
}

// A picture of the delayed drawing stream as a complete file.
struct EmbeddedPicture {
    std::vector<std::uint8_t> data;
    std::uint64_t record = 0;  // picture record number, from 1, failed records included
    PictureKind kind = PictureKind::Png;

    bool operator==(const EmbeddedPicture&) const = default;
};

// A picture record that could not be turned into a file.
struct PictureFailure {
    std::string label;
    std::string reason;
    std::uint64_t record = 0;

    bool operator==(const PictureFailure&) const = default;
};

struct ParsedPublication {
    bool is_2002_or_later = false;
    std::vector<Story> stories;
    std::vector<std::string> fonts;  // font table names, empty names left out
    std::optional<std::uint64_t> page_chunk_count;
    std::vector<PageStructure> page_structures;
    std::optional<std::uint32_t> page_width_emu;
    std::optional<std::uint32_t> page_height_emu;
    std::uint64_t shape_item_count = 0;
    std::uint64_t table_count = 0;
    std::uint64_t group_holder_count = 0;
    std::uint64_t unpositioned_shape_count = 0;
    std::vector<PlacedFrame> frames;
    std::vector<std::uint64_t> fill_picture_ids;
    std::vector<EmbeddedPicture> pictures;
    std::vector<PictureFailure> picture_failures;
    std::vector<std::string> warnings;
};

enum class ParseErrorKind { Unsupported, Failed };

struct PubParseError {
    ParseErrorKind kind = ParseErrorKind::Failed;
    std::string message;

    bool operator==(const PubParseError&) const = default;
};

// "Microsoft Publisher 2002–2019" or "Microsoft Publisher 2000".
constexpr std::string_view version_name(bool is_2002_or_later) {
    return is_2002_or_later ? "Microsoft Publisher 2002\xE2\x80\x93" "2019" : "Microsoft Publisher 2000";
}

}  // namespace tw
