/*
 * Walks the delay stream's records and matches each record type against a table of picture types.
 * Matching records go to Extractor: image payloads are kept unchanged, bitmaps are rebuilt by
 * rebuild_bmp, and metafiles go through decode_metafile, which charges one InflateBudget shared
 * across the document. Every picture record, failed or not, takes the next number from 1, and its
 * start offset is kept up to kMaxRecordStartsKept. When the picture cap stops the walk, a second
 * walk from that offset only counts the picture records left. finish then writes the summary
 * warnings and moves out the result.
 */
#include "mspub/pictures/pictures.h"

#include <algorithm>
#include <optional>

#include "mspub/pictures/bitmap.h"
#include "mspub/pictures/metafile.h"
#include "mspub/pictures/picture_texts.h"

namespace tw {
namespace {

namespace texts = picture_texts;

// Every record starts with this header, read little-endian: a 16-bit word whose upper 12 bits are
// the instance, a 16-bit type, and a 32-bit data length.
constexpr std::uint64_t kRecordHeaderSize = 8;

// The family decides how the bytes after the identifiers become a file: kept as they are, rebuilt
// as a BMP, or decoded as a metafile.
enum class RecordFamily { Image, Bitmap, Metafile };

// One picture record type. The bytes ahead of the picture are one 16-byte identifier and a tag byte (or the
// 34-byte metafile header) for the instance that marks a single identifier, a second identifier otherwise.
struct PictureRecordType {
    std::uint16_t type;
    RecordFamily family;
    PictureKind kind;
    // header_size compares the record's instance with this value (and the next one) to choose one
    // identifier or two.
    std::uint16_t single_id_instance;
    std::uint16_t other_single_id_instance;  // JPEG has two such instances; 0 where there is one
};

// Two record types share the JPEG values, so both produce Jpeg pictures from the same instances.
constexpr PictureRecordType kPictureRecordTypes[] = {
    {0xF01A, RecordFamily::Metafile, PictureKind::Emf, 0x3D4, 0},
    {0xF01B, RecordFamily::Metafile, PictureKind::Wmf, 0x216, 0},
    {0xF01C, RecordFamily::Metafile, PictureKind::Pict, 0x542, 0},
    {0xF01D, RecordFamily::Image, PictureKind::Jpeg, 0x46A, 0x6E2},
    {0xF01E, RecordFamily::Image, PictureKind::Png, 0x6E0, 0},
    {0xF01F, RecordFamily::Bitmap, PictureKind::Bmp, 0x7A8, 0},
    {0xF029, RecordFamily::Image, PictureKind::Tiff, 0x6E4, 0},
    {0xF02A, RecordFamily::Image, PictureKind::Jpeg, 0x46A, 0x6E2},
};

// A null result means the record is not a picture: the walk skips it without giving it a number.
const PictureRecordType* find_picture_type(std::uint16_t type) {
    for (const PictureRecordType& entry : kPictureRecordTypes) {
        if (entry.type == type) return &entry;
    }
    return nullptr;
}

// Worked sizes: PNG instance 0x6E0 gives 16 + 1 = 17, and 0x6E1 gives 32 + 1 = 33. JPEG 0x6E2 also
// gives 17. EMF 0x3D4 gives 16 + 34 = 50. Any instance that matches neither value is treated as
// two identifiers, so a PNG record with instance 0 skips 33 bytes.
std::uint64_t header_size(const PictureRecordType& type, std::uint16_t instance) {
    const bool single_id = instance == type.single_id_instance ||
                           (type.other_single_id_instance != 0 && instance == type.other_single_id_instance);
    const std::uint64_t identifiers = single_id ? 16 : 32;
    return identifiers + (type.family == RecordFamily::Metafile ? 34 : 1);
}

struct RecordHeader {
    std::uint16_t instance = 0;
    std::uint16_t type = 0;
    std::uint32_t length = 0;
};

// Returns nullopt when fewer than 8 bytes remain at offset. Otherwise the three reads fall inside
// the 8-byte slice, which is why their results are dereferenced unchecked.
std::optional<RecordHeader> read_record_header(Bytes stream, std::uint64_t offset) {
    const std::optional<Bytes> header = slice(stream, offset, kRecordHeaderSize);
    if (!header) return std::nullopt;
    // Shifting drops the low 4 bits of the first word: a word of 0x6E00 gives instance 0x6E0.
    return RecordHeader{static_cast<std::uint16_t>(*read_u16le(*header, 0) >> 4), *read_u16le(*header, 2),
                        *read_u32le(*header, 4)};
}

bool starts_with(Bytes data, std::string_view prefix) {
    return data.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), data.begin());
}

// Publisher stores GIF pictures in PNG-type records; the file is only usable under its real type.
PictureKind image_kind(PictureKind record_kind, Bytes payload) {
    // Only PNG records are re-typed, and only for a complete six-byte GIF signature. "GIF88a", a
    // cut "GIF89", or a GIF inside a JPEG record keep the record's own kind.
    if (record_kind == PictureKind::Png && (starts_with(payload, "GIF87a") || starts_with(payload, "GIF89a"))) {
        return PictureKind::Gif;
    }
    return record_kind;
}

// Fills the kind's label and the record number into a pattern that has two placeholders
// (kImageLabel or kMetafileLabel).
std::string numbered_label(std::string_view pattern, PictureKind kind, std::uint64_t record) {
    return texts::fill_text(pattern, {picture_kind_label(kind), texts::decimal(record)});
}

// Holds the limits by reference, so they must outlive the Extractor. Owns its own budget, started
// at limits.inflate_budget and charged by every metafile decode. Also owns the result under
// construction and the count of exported metafiles.
class Extractor {
public:
    Extractor(const PictureLimits& limits) : limits_(limits), budget_(limits.inflate_budget) {}

    void record(const PictureRecordType& type, std::uint16_t instance, Bytes data, std::uint64_t number) {
        // The slice is empty when the data is no longer than the header. Image and bitmap records
        // only see these bytes after the identifiers.
        const Bytes after_header = clamp_slice(data, header_size(type, instance), data.size());
        switch (type.family) {
            case RecordFamily::Image:
                // An image needs no parsing: any non-empty remainder becomes the picture, and only
                // an empty one fails.
                if (after_header.empty()) {
                    fail(numbered_label(texts::kImageLabel, type.kind, number), texts::kImageEmpty, number);
                } else {
                    add(std::vector<std::uint8_t>(after_header.begin(), after_header.end()), number,
                        image_kind(type.kind, after_header));
                }
                return;
            case RecordFamily::Bitmap:
                if (std::optional<std::vector<std::uint8_t>> file = rebuild_bmp(after_header)) {
                    add(std::move(*file), number, PictureKind::Bmp);
                } else {
                    fail(texts::fill_text(texts::kBitmapLabel, {texts::decimal(number)}), texts::kBitmapMalformed,
                         number);
                }
                return;
            case RecordFamily::Metafile: {
                // The metafile path gets the whole record data plus the header size, because
                // decode_metafile reads the 34-byte metafile header itself.
                auto file = decode_metafile(data, header_size(type, instance), limits_.metafile_cap, budget_);
                if (file) {
                    add(std::move(*file), number, type.kind);
                    // Counted for the kMetafilesExported warning; images and bitmaps do not add to
                    // it.
                    ++metafiles_;
                } else {
                    fail(numbered_label(texts::kMetafileLabel, type.kind, number), file.error(), number);
                }
                return;
            }
        }
    }

    // Only exported pictures count toward the cap; failed records never make the extractor full.
    bool full() const { return result_.pictures.size() >= limits_.max_pictures; }

    // The summary warnings, in their fixed order, then the extraction itself.
    PictureExtraction finish(std::vector<std::string>& warnings, std::uint64_t unread_picture_records) {
        // Order of the warnings: metafile count, failure summary, one line per listed failure, the
        // unlisted count, then the picture cap. They are appended after whatever the caller
        // already put in warnings.
        if (metafiles_ > 0) warnings.push_back(texts::fill_text(texts::kMetafilesExported, {texts::decimal(metafiles_)}));
        if (result_.failed_records > 0) {
            warnings.push_back(texts::fill_text(texts::kFailuresSummary, {texts::decimal(result_.failed_records)}));
            for (const PictureFailure& failure : result_.failures) {
                warnings.push_back(texts::fill_text(texts::kNotExported, {failure.label, failure.reason}));
            }
            // For example, 5000 failed records with 4096 listed leave 904 for the "not listed one
            // by one" line.
            const std::uint64_t unlisted = result_.failed_records - result_.failures.size();
            if (unlisted > 0) warnings.push_back(texts::fill_text(texts::kFailuresNotListed, {texts::decimal(unlisted)}));
        }
        if (unread_picture_records > 0) {
            warnings.push_back(texts::fill_text(texts::kPictureCapReached, {texts::decimal(limits_.max_pictures),
                                                                            texts::decimal(unread_picture_records)}));
        }
        // Moves the result out, so the Extractor holds nothing useful afterwards and finish is
        // meant to be called once.
        return std::move(result_);
    }

private:
    void add(std::vector<std::uint8_t> data, std::uint64_t number, PictureKind kind) {
        result_.pictures.push_back(EmbeddedPicture{std::move(data), number, kind});
    }

    // Every failure is counted, but label and reason are kept only while fewer than
    // max_listed_failures are stored.
    void fail(std::string label, std::string_view reason, std::uint64_t number) {
        ++result_.failed_records;
        if (result_.failures.size() >= limits_.max_listed_failures) return;
        result_.failures.push_back(PictureFailure{std::move(label), std::string(reason), number});
    }

    const PictureLimits& limits_;
    InflateBudget budget_;
    PictureExtraction result_;
    std::uint64_t metafiles_ = 0;
};

// Walks the record headers from offset 0: every record that fits is handed to visit, which returns false to
// stop. Each step moves at least one header forward, and at most length / 8 + 1 headers are examined.
template <typename Visit>
void walk_records(Bytes stream, std::uint64_t start, std::uint64_t& examined, Visit&& visit) {
    // Every examined header moves the offset at least 8 bytes, so size / 8 + 1 headers bounds the
    // walk. examined is shared by reference, so a second walk continues counting against the same
    // bound.
    const std::uint64_t max_examined = stream.size() / kRecordHeaderSize + 1;
    std::uint64_t offset = start;
    while (examined < max_examined) {
        const std::optional<RecordHeader> header = read_record_header(stream, offset);
        // A partial header of 1 to 7 bytes, or an offset past the end, ends the walk silently
        // without producing a failure.
        if (!header) return;
        ++examined;
        const std::uint64_t data_start = offset + kRecordHeaderSize;  // offset < stream size: no overflow
        // If the addition overflows, the next offset becomes UINT64_MAX, so the following header
        // read fails and the walk ends.
        const std::uint64_t next = checked_add(data_start, header->length).value_or(UINT64_MAX);
        // Data that runs past the stream is cut at its end and still handed to visit. A huge
        // length therefore yields one record holding the rest of the stream.
        if (!visit(*header, clamp_slice(stream, data_start, header->length), offset)) return;
        if (next <= offset) return;
        offset = next;
    }
}

}  // namespace

PictureExtraction extract_pictures(Bytes delay_stream, std::vector<std::string>& warnings,
                                   const PictureLimits& limits) {
    Extractor extractor(limits);
    std::uint64_t examined = 0;
    std::uint64_t number = 0;
    std::vector<PictureRecordStart> starts;
    std::optional<std::uint64_t> stopped_at;
    walk_records(delay_stream, 0, examined, [&](const RecordHeader& header, Bytes data, std::uint64_t offset) {
        // Checked before the record is read, so the record after the cap-reaching picture is the
        // one that stops the walk. Its offset is kept for the counting walk.
        if (extractor.full()) {
            stopped_at = offset;
            return false;
        }
        if (const PictureRecordType* type = find_picture_type(header.type)) {
            // The number is incremented first, so numbering starts at 1, and a failed record uses
            // a number just like a picture does.
            extractor.record(*type, header.instance, data, ++number);
            if (starts.size() < kMaxRecordStartsKept) starts.push_back(PictureRecordStart{offset, number});
        }
        return true;
    });

    // Past the picture cap the remaining picture records are only counted, so the warning can say how many.
    std::uint64_t unread = 0;
    if (stopped_at) {
        // Starts at the record that stopped the first walk, so that record is counted too if it is
        // a picture. Non-picture records in between are not counted.
        walk_records(delay_stream, *stopped_at, examined, [&](const RecordHeader& header, Bytes, std::uint64_t) {
            if (find_picture_type(header.type)) ++unread;
            return true;
        });
    }
    PictureExtraction extraction = extractor.finish(warnings, unread);
    // Set after finish because the starts are collected outside the Extractor, whose result finish
    // has just moved out.
    extraction.record_starts = std::move(starts);
    return extraction;
}

}  // namespace tw
