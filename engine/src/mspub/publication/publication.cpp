/*
 * Turns a Publisher file's bytes into a ParsedPublication. It opens the OLE2/CFB container and
 * checks the Contents stream's signature and version marker. It then fills the publication from
 * the Quill text store, the Contents layout trailer, the drawing stream and the picture stream, in
 * that order. Problems found before the version is settled return an error; after that, a missing
 * Quill store only adds a warning and missing Escher streams are skipped. resolve_pictures then
 * joins the picture store from the drawing stream with the record starts from the picture stream.
 */
#include "mspub/publication/publication.h"

#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cfb/cfb.h"
#include "mspub/frames/frames.h"
#include "mspub/layout/layout.h"
#include "mspub/pictures/pictures.h"
#include "mspub/quill/quill.h"

namespace tw {

namespace {

// Byte 2 of Contents is compared with these two values, and only they are accepted.
constexpr std::uint8_t kMarker2000 = 0x22;
constexpr std::uint8_t kMarker2002 = 0x2C;

constexpr std::string_view kUnreadableContainer = "unreadable OLE2/CFB container: ";
constexpr std::string_view kNoContents =
    "OLE2 container has no Contents stream; this does not look like a Microsoft Publisher document";
constexpr std::string_view kNoSignature =
    "Contents stream does not carry the Publisher signature; this OLE2 file is probably another Office format";
constexpr std::string_view kPublisher97 =
    "Publisher 97 document detected (no Quill text store); Publisher 97/98 use an earlier, out-of-scope format";
constexpr std::string_view kUnknownMarkerBefore = "unrecognized Publisher version marker 0x";
// The literal is split after the hex escape because a \x escape takes every hex digit that
// follows, and it would otherwise take the digits of the next word.
constexpr std::string_view kUnknownMarkerAfter = "; only Publisher 2000\xE2\x80\x93" "2019 are in scope";
constexpr std::string_view kQuillMissing = "Quill text store missing or unreadable; no text could be recovered.";
constexpr std::string_view kNoFrameRectangles =
    "The drawing stream carried no decodable frame rectangles for this file; shapes are listed rather than "
    "positioned.";

PubParseError unsupported(std::string message) { return {ParseErrorKind::Unsupported, std::move(message)}; }

// snprintf writes two digits and a terminator into the three-byte buffer, and the string keeps the
// two digits, so 0x2C gives "2C".
std::string upper_hex_byte(std::uint8_t value) {
    std::array<char, 3> text{};
    std::snprintf(text.data(), text.size(), "%02X", static_cast<unsigned>(value));
    return std::string(text.data(), 2);
}

// Byte 2 is left unchecked here because it is the version marker, which is judged after the Quill
// lookup.
bool has_publisher_signature(Bytes contents) {
    return contents.size() >= 4 && contents[0] == 0xE8 && contents[1] == 0xAC && contents[3] == 0x00;
}

}  // namespace

std::expected<ParsedPublication, PubParseError> parse_publisher_file(Bytes file) {
    auto container = open_cfb(file);
    if (!container) {
        // An unopenable container is Failed, with the container's own message appended; a readable
        // container that is out of scope is Unsupported.
        return std::unexpected(PubParseError{ParseErrorKind::Failed, std::string(kUnreadableContainer) + container.error()});
    }

    const auto contents = read_cfb_stream(*container, {"Contents"});
    if (!contents) return std::unexpected(unsupported(std::string(kNoContents)));
    if (!has_publisher_signature(*contents)) return std::unexpected(unsupported(std::string(kNoSignature)));

    // The Quill store is read before the version is judged: its absence is what tells Publisher 97 apart.
    const auto quill = read_cfb_stream(*container, {"Quill", "QuillSub", "CONTENTS"});

    ParsedPublication pub;
    // The signature check ensured at least four bytes, so index 2 exists.
    const std::uint8_t marker = (*contents)[2];
    if (marker == kMarker2000) {
        // Marker 0x22 without a Quill store is refused. Under 0x2C a missing store is allowed and
        // only warns below.
        if (!quill) return std::unexpected(unsupported(std::string(kPublisher97)));
        pub.is_2002_or_later = false;
    } else if (marker == kMarker2002) {
        pub.is_2002_or_later = true;
    } else {
        return std::unexpected(unsupported(std::string(kUnknownMarkerBefore) + upper_hex_byte(marker) +
                                           std::string(kUnknownMarkerAfter)));
    }

    if (quill) {
        QuillResult text = parse_quill(*quill, pub.warnings);
        pub.stories = std::move(text.stories);
        pub.fonts = std::move(text.fonts);
    } else {
        pub.warnings.emplace_back(kQuillMissing);
    }

    // The layout trailer is parsed whether or not any text was recovered, and it reads the version
    // flag set above.
    const LayoutLinks links = parse_layout_trailer(pub, *contents, pub.is_2002_or_later, pub.warnings);

    std::optional<std::vector<PictureStoreEntry>> picture_store;
    if (const auto escher = read_cfb_stream(*container, {"Escher", "EscherStm"})) {
        const std::uint64_t placed_with_rect = place_drawing_stream(pub, *escher, links, pub.warnings);
        // The warning needs counted shapes with none placed by a rectangle, so a drawing stream
        // without shapes adds none.
        if (placed_with_rect == 0 && pub.shape_item_count != 0) pub.warnings.emplace_back(kNoFrameRectangles);
        // Without an Escher stream, picture_store stays empty and resolve_pictures receives
        // nullopt.
        picture_store = read_picture_store(*escher);
    }

    // The picture stream can be most of the file: read in place, so it is not held twice while its pictures
    // are copied out.
    std::vector<PictureRecordStart> record_starts;
    if (const auto delay = borrow_cfb_stream(*container, {"Escher", "EscherDelayStm"})) {
        // The extracted vectors are moved out inside the if, while the borrowed stream is still in
        // scope.
        PictureExtraction extracted = extract_pictures(delay->bytes(), pub.warnings);
        pub.pictures = std::move(extracted.pictures);
        pub.picture_failures = std::move(extracted.failures);
        record_starts = std::move(extracted.record_starts);
    }
    // This runs even without a picture stream, with empty record_starts and perhaps no store.
    resolve_pictures(pub, picture_store, record_starts);

    return pub;
}

}  // namespace tw
