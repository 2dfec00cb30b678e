/*
 * Reads the Quill side tables named in the chunk directory: font names, story lengths, story ids,
 * and the character and paragraph format records. Each table is read on its own from its chunk's
 * offset, and a missing chunk gives an empty table. Counts are capped and the read stops at the
 * first record that does not fit, so a damaged table yields the prefix that could be read. Only a
 * truncated TXBT table appends a warning.
 */
#include "mspub/quill/quill_tables.h"

#include <algorithm>

#include "common/utf.h"
#include "mspub/quill/quill.h"
#include "mspub/quill/quill_messages.h"

namespace tw {

namespace {

// These only bound the up-front reserve, so a huge stored count cannot claim memory before any
// record is read; the vectors still grow past them as records are read.
constexpr std::size_t kPresizeIds = 1024;
constexpr std::size_t kPresizeRecords = 4096;
// The stride between records; offsets within a record are read relative to its own slice.
constexpr std::uint64_t kTxbtRecordSize = 18;
constexpr std::uint64_t kPlntRecordSize = 12;
constexpr std::uint8_t kFirstInvalidAlignment = 4;

// Compares single UTF-16 units, so only white space that fits in one unit is matched.
bool is_white_space(std::uint16_t unit) {
    return (unit >= 0x09 && unit <= 0x0D) || unit == 0x20 || unit == 0x85 || unit == 0xA0 || unit == 0x1680 ||
           (unit >= 0x2000 && unit <= 0x200A) || unit == 0x2028 || unit == 0x2029 || unit == 0x202F ||
           unit == 0x205F || unit == 0x3000;
}

// Trailing NULs go first, then white space at both ends; an empty result means the record has no name.
std::optional<std::string> clean_font_name(std::vector<std::uint16_t> units) {
    while (!units.empty() && units.back() == 0) units.pop_back();
    // Example: "  Arial\0\0" has its NULs removed, then the spaces are trimmed to give "Arial"; "
    // " trims to nothing and gives no name.
    auto first = std::find_if_not(units.begin(), units.end(), is_white_space);
    // The reverse search stops at first, so last can never come before first.
    auto last = std::find_if_not(units.rbegin(), std::make_reverse_iterator(first), is_white_space).base();
    if (first == last) return std::nullopt;
    return utf16_to_utf8(std::span<const std::uint16_t>(&*first, static_cast<std::size_t>(last - first)));
}

// Real stores name the font table FONT; some writers use FNTS. Both carry the same layout, and the fonts are
// worth having either way, so FNTS is taken first and FONT when there is no FNTS.
const QuillEntry* font_chunk(const std::vector<QuillEntry>& entries) {
    if (const QuillEntry* e = find_quill_chunk(entries, kChunkFonts)) return e;
    return find_quill_chunk(entries, kChunkFontsAlternative);
}

std::vector<std::optional<std::string>> read_fonts(Bytes stream, const QuillEntry* entry) {
    std::vector<std::optional<std::string>> slots;
    // Both the count at offset+4 and the start of the chunk must be readable; otherwise there are
    // no slots at all.
    if (entry == nullptr || !in_bounds(stream, entry->offset, 8)) return slots;
    const std::uint64_t o = entry->offset;
    const std::uint64_t count = std::min<std::uint64_t>(*read_u32le(stream, o + 4), kQuillMaxFonts);
    slots.reserve(static_cast<std::size_t>(count));
    // The first name record sits 20 bytes past the chunk offset plus 4 bytes for each counted
    // font.
    std::uint64_t record = o + 20 + 4 * count;
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::optional<std::uint16_t> units = read_u16le(stream, record);
        if (!units) break;
        // A record with zero units still takes a slot, so stored font indices keep pointing at the
        // right positions.
        if (*units == 0) {
            slots.emplace_back();
        } else {
            const std::optional<Bytes> name = slice(stream, record + 2, 2 * std::uint64_t{*units});
            if (!name) break;
            slots.push_back(clean_font_name(utf16le_units(*name)));
        }
        // Each record is a u16 unit count, that many UTF-16LE units and 4 more bytes. Example: 5
        // units move the walk on by 2 + 10 + 4 = 16 bytes.
        record += 2 + 2 * std::uint64_t{*units} + 4;
    }
    return slots;
}

std::vector<std::uint32_t> read_story_lengths(Bytes stream, const QuillEntry* entry) {
    std::vector<std::uint32_t> lengths;
    if (entry == nullptr) return lengths;
    const std::uint64_t o = entry->offset;
    // The count is the u32 at the chunk offset; an unreadable count reads as 0.
    const std::uint64_t count = std::min<std::uint64_t>(read_u32le(stream, o).value_or(0), kQuillMaxStories);
    if (!in_bounds(stream, o, 8)) return lengths;
    // The u32 at offset+4 is a distance from offset+4 itself: a value of 8 puts the first length
    // at offset+12.
    const std::uint64_t first = o + 4 + *read_u32le(stream, o + 4);
    // The result may be shorter than the count, since reading stops at the first length past the
    // end of the stream.
    lengths.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(count, kPresizeIds)));
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::optional<std::uint32_t> length = read_u32le(stream, first + 4 * i);
        if (!length) break;
        lengths.push_back(*length);
    }
    return lengths;
}

std::vector<std::uint32_t> read_story_ids(Bytes stream, const QuillEntry* entry) {
    std::vector<std::uint32_t> ids;
    if (entry == nullptr || !in_bounds(stream, entry->offset, 8)) return ids;
    const std::uint64_t o = entry->offset;
    // Here the count sits at offset+4, and the ids follow directly at offset+8.
    const std::uint64_t count = std::min<std::uint64_t>(*read_u32le(stream, o + 4), kQuillMaxStories);
    ids.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(count, kPresizeIds)));
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::optional<std::uint32_t> id = read_u32le(stream, o + 8 + 4 * i);
        if (!id) break;
        ids.push_back(*id);
    }
    return ids;
}

// Calls visit(record, reserve) for each fixed-size record of a format table: a u32 count (capped) at the chunk's
// offset, then the records. Returns false when the table ends before its count does.
template <typename Visit>
bool for_each_format_record(Bytes stream, const QuillEntry& entry, std::uint64_t record_size, Visit visit) {
    const std::uint64_t o = entry.offset;
    const std::optional<std::uint32_t> stored = read_u32le(stream, o);
    // With no count there are no records, and that is not reported as truncated.
    if (!stored) return true;
    // Records beyond the cap are left out without a warning; only a record that does not fit in
    // the stream returns false.
    const std::uint64_t count = std::min<std::uint64_t>(*stored, kQuillMaxFormatRecords);
    for (std::uint64_t i = 0; i < count; ++i) {
        // Example with 18-byte records: record 2 starts at offset + 4 + 36.
        const std::optional<Bytes> record = slice(stream, o + 4 + record_size * i, record_size);
        if (!record) return false;
        visit(*record, count);
    }
    return true;
}

// Caps a stored count to the reserve limit.
std::size_t presize(std::uint64_t count) {
    return static_cast<std::size_t>(std::min<std::uint64_t>(count, kPresizeRecords));
}

std::vector<TxbtRun> read_txbt(Bytes stream, const QuillEntry* entry, std::vector<std::string>& warnings) {
    std::vector<TxbtRun> runs;
    if (entry == nullptr) return runs;
    // Reserves once, on the first record, using the capped count. Every field offset lies inside
    // the 18-byte slice, so the dereferences cannot fail.
    const auto add = [&](Bytes record, std::uint64_t count) {
        if (runs.empty()) runs.reserve(presize(count));
        TxbtRun run;
        run.start = *read_u32le(record, 0);
        run.length = *read_u32le(record, 4);
        run.flags = record[8];
        run.size_half_points = *read_u16le(record, 10);
        run.font = *read_u16le(record, 12);
        run.colour = Rgb{record[14], record[15], record[16]};
        runs.push_back(run);
    };
    // Appends at most one warning for each table, however many records are missing.
    if (!for_each_format_record(stream, *entry, kTxbtRecordSize, add)) {
        warnings.emplace_back(quill_messages::kTxbtTruncated);
    }
    return runs;
}

std::vector<PlntRun> read_plnt(Bytes stream, const QuillEntry* entry) {
    std::vector<PlntRun> runs;
    if (entry == nullptr) return runs;
    // A truncated PLNT table keeps its readable records without any warning.
    for_each_format_record(stream, *entry, kPlntRecordSize, [&](Bytes record, std::uint64_t count) {
        if (runs.empty()) runs.reserve(presize(count));
        const std::uint8_t alignment = record[8];
        // A record with an unknown alignment is skipped, yet still counts toward the cap.
        if (alignment < kFirstInvalidAlignment) {
            runs.push_back(PlntRun{*read_u32le(record, 0), *read_u32le(record, 4), alignment});
        }
    });
    return runs;
}

}  // namespace

QuillTables read_quill_tables(Bytes stream, const std::vector<QuillEntry>& entries,
                              std::vector<std::string>& warnings) {
    QuillTables tables;
    // Each table is looked up and read on its own, so a missing or damaged chunk leaves the other
    // tables unaffected.
    tables.font_slots = read_fonts(stream, font_chunk(entries));
    tables.story_lengths = read_story_lengths(stream, find_quill_chunk(entries, kChunkStoryLengths));
    tables.story_ids = read_story_ids(stream, find_quill_chunk(entries, kChunkStoryIds));
    tables.txbt = read_txbt(stream, find_quill_chunk(entries, kChunkCharacterFormats), warnings);
    tables.plnt = read_plnt(stream, find_quill_chunk(entries, kChunkParagraphFormats));
    return tables;
}

// Keeps only the named slots, in order; its positions can differ from stored font indices whenever
// a slot has no name.
std::vector<std::string> font_list(const QuillTables& tables) {
    std::vector<std::string> names;
    for (const std::optional<std::string>& slot : tables.font_slots) {
        if (slot) names.push_back(*slot);
    }
    return names;
}

}  // namespace tw
