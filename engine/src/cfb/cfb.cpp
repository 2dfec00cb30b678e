/*
 * Parses an OLE2 compound file held in memory and reads its streams by path. open_cfb checks the
 * signature and header shifts, bounds the sector count by the file length, builds the FAT from the
 * header DIFAT and the DIFAT chain, reads the directory along its FAT chain, finds the root entry,
 * and loads the mini FAT and the mini stream. Lookups then descend storage by storage through each
 * storage's child tree, comparing names case-insensitively in ASCII. Entries are read from FAT or
 * mini sectors according to their size against the cutoff; the borrow variants return a view into
 * the file when the sectors are consecutive.
 */
#include "cfb/cfb.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_set>

#include "common/text_format.h"
#include "common/utf.h"

namespace tw {

namespace {

// Every message open_cfb can return, in the order of its checks.
namespace msg {
constexpr std::string_view kNoSignature = "missing OLE2/CFB signature";
constexpr std::string_view kShortHeader = "file is shorter than a full OLE2/CFB header";
// The {} in this and the next text is filled with the offending value by with_number.
constexpr std::string_view kSectorShift = "unsupported CFB sector shift {} (expected 9 or 12)";
constexpr std::string_view kMiniShift = "unsupported CFB mini sector shift {} (expected 6)";
constexpr std::string_view kSectorCount = "CFB container declares an implausible sector count";
constexpr std::string_view kNoFat = "CFB container has no readable FAT";
constexpr std::string_view kNoDirectory = "CFB directory chain is unreadable";
constexpr std::string_view kNoRoot = "CFB directory has no root entry";
}  // namespace msg

constexpr std::array<std::uint8_t, 8> kSignature = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
// A full header is 512 bytes; the 109 four-byte DIFAT slots start at 0x4C and end exactly there,
// since 76 + 436 = 512.
constexpr std::uint64_t kHeaderSize = 512;
constexpr std::uint64_t kHeaderSectorShift = 0x1E;
constexpr std::uint64_t kHeaderMiniShift = 0x20;
constexpr std::uint64_t kHeaderFirstDirSector = 0x30;
constexpr std::uint64_t kHeaderMiniCutoff = 0x38;
constexpr std::uint64_t kHeaderFirstMiniFatSector = 0x3C;
constexpr std::uint64_t kHeaderFirstDifatSector = 0x44;
constexpr std::uint64_t kHeaderDifat = 0x4C;
constexpr std::uint64_t kHeaderDifatSlots = 109;
// open_cfb refuses files whose length implies more sectors than this.
constexpr std::uint64_t kMaxSectors = 0x400000;
// read_directory stops after this many entries.
constexpr std::uint64_t kMaxEntries = 65536;
constexpr std::uint64_t kEntrySize = 128;
constexpr std::uint64_t kMiniSectorSize = 64;
constexpr std::uint32_t kFreeSector = 0xFFFFFFFF;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;

// Values at or above kCfbFirstMarker are treated as chain markers: chains stop at them and DIFAT
// slots holding them are skipped.
bool is_marker(std::uint32_t sector) { return sector >= kCfbFirstMarker; }

std::string with_number(std::string_view text, std::uint64_t value) { return fill_text(text, {decimal(value)}); }

// Byte offset of sector n: the header occupies the first sector's worth of bytes.
std::uint64_t sector_offset(std::uint64_t sector_size, std::uint32_t sector) {
    // With 512-byte sectors, sector 0 starts at byte 512 and sector 3 at (3 + 1) * 512 = 2048.
    return (std::uint64_t{sector} + 1) * sector_size;
}

// Appends min(want, available) bytes of src at offset, then zeros up to want bytes in total.
void append_or_zero(std::vector<std::uint8_t>& out, Bytes src, std::uint64_t offset, std::uint64_t want) {
    const Bytes part = clamp_slice(src, offset, want);
    out.insert(out.end(), part.begin(), part.end());
    out.resize(out.size() + (want - part.size()), 0);
}

// The FAT sector numbers, from the header DIFAT and then the DIFAT chain. Only the first `needed` are kept:
// the FAT is capped, and every listed sector contributes a full sector of entries whether readable or not.
std::vector<std::uint32_t> fat_sector_list(Bytes file, std::uint64_t sector_size, std::uint64_t sector_count,
                                           std::uint64_t needed) {
    std::vector<std::uint32_t> list;
    // Marker values in the header slots are skipped rather than ending the list, so a gap does not
    // stop collection.
    for (std::uint64_t i = 0; i < kHeaderDifatSlots && list.size() < needed; ++i) {
        const std::uint32_t sector = read_u32le(file, kHeaderDifat + 4 * i).value_or(kFreeSector);
        if (!is_marker(sector)) list.push_back(sector);
    }
    std::uint32_t current = read_u32le(file, kHeaderFirstDifatSector).value_or(kEndOfChain);
    // A marker as the first DIFAT sector means the header slots are the whole list.
    if (is_marker(current)) return list;

    // In each DIFAT sector, all slots but the last hold FAT sector numbers and the last links to
    // the next DIFAT sector; with 512-byte sectors that is 127 numbers and one link.
    const std::uint64_t slots = sector_size / 4;
    std::unordered_set<std::uint32_t> visited;
    while (list.size() < needed) {
        // A DIFAT sector seen before means the chain loops, which ends the walk.
        if (!visited.insert(current).second) break;
        const std::uint64_t base = sector_offset(sector_size, current);
        for (std::uint64_t i = 0; i + 1 < slots && list.size() < needed; ++i) {
            const auto sector = read_u32le(file, base + 4 * i);
            if (sector && !is_marker(*sector)) list.push_back(*sector);
        }
        const auto next = read_u32le(file, base + 4 * (slots - 1));
        // The walk also stops on an unreadable or marker link, or after visiting more DIFAT
        // sectors than the file has sectors.
        if (!next || visited.size() > sector_count || is_marker(*next)) break;
        current = *next;
    }
    return list;
}

std::vector<std::uint32_t> read_fat(Bytes file, std::uint64_t sector_size, std::uint64_t sector_count) {
    const std::uint64_t per_sector = sector_size / 4;
    // cap is one FAT sector's worth of entries beyond the file's sector count, and needed is how
    // many FAT sectors that takes. For example, 512-byte sectors (128 entries each) and 1000 file
    // sectors give cap 1128 and needed (1128 + 127) / 128 = 9.
    const std::uint64_t cap = std::max<std::uint64_t>(sector_count, 1) + per_sector;
    const std::uint64_t needed = (cap + per_sector - 1) / per_sector;
    std::vector<std::uint32_t> fat;
    fat.reserve(cap);
    for (std::uint32_t sector : fat_sector_list(file, sector_size, sector_count, needed)) {
        const std::uint64_t base = sector_offset(sector_size, sector);
        for (std::uint64_t i = 0; i < per_sector && fat.size() < cap; ++i) {
            // An unreadable entry becomes kFreeSector, so a FAT sector lying past the file end
            // still adds a full sector of free entries.
            fat.push_back(read_u32le(file, base + 4 * i).value_or(kFreeSector));
        }
        if (fat.size() >= cap) break;
    }
    return fat;
}

// Reads one 128-byte directory entry at offset at. The stored name length counts bytes including
// the terminating unit; under 4 leaves the name empty and at most 64 bytes are used, so length 18
// gives 18 / 2 - 1 = 8 UTF-16 units.
CfbDirEntry read_entry(Bytes file, std::uint64_t at, std::uint64_t sector_size) {
    CfbDirEntry e;
    if (const auto name_length = read_u16le(file, at + 0x40); name_length && *name_length >= 4) {
        const std::uint64_t units = std::min<std::uint64_t>(*name_length, 64) / 2 - 1;
        std::vector<std::uint16_t> name(units);
        for (std::uint64_t i = 0; i < units; ++i) name[i] = read_u16le(file, at + 2 * i).value_or(0);
        e.name = utf16_to_utf8(name);
    }
    // Fields beyond the file fall back to an empty type, no links and an end-of-chain start, so a
    // truncated entry reads as empty with no children.
    e.entry_type = read_u8(file, at + 0x42).value_or(kCfbTypeEmpty);
    e.left = read_u32le(file, at + 0x44).value_or(kCfbNoEntry);
    e.right = read_u32le(file, at + 0x48).value_or(kCfbNoEntry);
    e.child = read_u32le(file, at + 0x4C).value_or(kCfbNoEntry);
    e.start_sector = read_u32le(file, at + 0x74).value_or(kEndOfChain);
    e.size = read_u64le(file, at + 0x78).value_or(0);
    // Version 3 files (512-byte sectors) leave the high half undefined; some writers fill it with garbage.
    if (sector_size == 512) e.size &= 0xFFFFFFFF;
    return e;
}

std::vector<CfbDirEntry> read_directory(Bytes file, std::uint64_t sector_size,
                                        std::span<const std::uint32_t> chain) {
    std::vector<CfbDirEntry> entries;
    // Four entries fit in a 512-byte sector and 32 in a 4096-byte one.
    const std::uint64_t per_sector = sector_size / kEntrySize;
    for (std::uint32_t sector : chain) {
        const std::uint64_t base = sector_offset(sector_size, sector);
        for (std::uint64_t i = 0; i < per_sector; ++i) {
            // Entries past kMaxEntries are dropped, even partway through a sector.
            if (entries.size() >= kMaxEntries) return entries;
            entries.push_back(read_entry(file, base + i * kEntrySize, sector_size));
        }
    }
    return entries;
}

std::vector<std::uint32_t> read_mini_fat(Bytes file, std::uint64_t sector_size, std::span<const std::uint32_t> chain) {
    const std::uint64_t per_sector = sector_size / 4;
    std::vector<std::uint32_t> mini_fat;
    // The chain comes from walk_sector_chain, which bounds its length by the FAT's size.
    mini_fat.reserve(chain.size() * per_sector);
    for (std::uint32_t sector : chain) {
        const std::uint64_t base = sector_offset(sector_size, sector);
        for (std::uint64_t i = 0; i < per_sector; ++i) {
            mini_fat.push_back(read_u32le(file, base + 4 * i).value_or(kFreeSector));
        }
    }
    return mini_fat;
}

// Mini sector n lies at n * 64 inside the mini stream, not the file. A chain shorter than size
// cuts the result to whole mini sectors, so size 150 with a two-sector chain gives 128 bytes.
std::vector<std::uint8_t> read_mini_chain(const CfbContainer& c, std::uint32_t start, std::uint64_t size) {
    const std::vector<std::uint32_t> chain = walk_sector_chain(c.mini_fat, start);
    const std::uint64_t total = std::min<std::uint64_t>(chain.size() * kMiniSectorSize, size);
    std::vector<std::uint8_t> out;
    out.reserve(total);
    for (std::uint32_t mini : chain) {
        if (out.size() >= total) break;
        append_or_zero(out, c.mini_stream, std::uint64_t{mini} * kMiniSectorSize,
                       std::min<std::uint64_t>(kMiniSectorSize, total - out.size()));
    }
    return out;
}

// Trailing U+0000 units are not part of a stored name: Publisher 2002 to 2010 write the delayed picture
// stream as "EscherDelayStm" plus a NUL that its name length counts, and that stream must still be found.
std::string_view stored_name(const std::string& name) {
    std::string_view view = name;
    while (!view.empty() && view.back() == '\0') view.remove_suffix(1);
    return view;
}

// Only ASCII letters fold; any other byte, including those of UTF-8 sequences, must match exactly.
char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool names_match(std::string_view entry_name, std::string_view wanted) {
    // Equal length is required first, so a prefix of a name never matches.
    if (entry_name.size() != wanted.size()) return false;
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        if (ascii_lower(entry_name[i]) != ascii_lower(wanted[i])) return false;
    }
    return true;
}

// The children of a storage in depth-first order, the right subtree of each entry before its left one.
std::vector<std::uint32_t> sibling_candidates(const CfbContainer& c, std::uint32_t first_child) {
    std::vector<std::uint32_t> candidates;
    std::vector<std::uint32_t> stack{first_child};
    std::unordered_set<std::uint32_t> visited;
    while (!stack.empty()) {
        const std::uint32_t id = stack.back();
        stack.pop_back();
        // Absent links, out-of-range ids and ids already seen are skipped, so a looping or
        // malformed tree still ends.
        if (id == kCfbNoEntry || id >= c.entries.size() || !visited.insert(id).second) continue;
        candidates.push_back(id);
        // Left is pushed before right, so the right subtree is popped and listed first.
        stack.push_back(c.entries[id].left);
        stack.push_back(c.entries[id].right);
    }
    return candidates;
}

template <typename Component>
const CfbDirEntry* find_stream(const CfbContainer& c, std::span<const Component> path) {
    // All path elements but the last must name storages, and the last a stream. The first
    // candidate in sibling_candidates order that matches wins, which decides among duplicate
    // names.
    if (path.empty() || c.root >= c.entries.size()) return nullptr;
    std::uint64_t current = c.root;
    for (std::size_t i = 0; i < path.size(); ++i) {
        const std::uint8_t wanted_type = i + 1 == path.size() ? kCfbTypeStream : kCfbTypeStorage;
        const std::string_view wanted = path[i];
        std::optional<std::uint32_t> found;
        for (std::uint32_t id : sibling_candidates(c, c.entries[current].child)) {
            const CfbDirEntry& e = c.entries[id];
            if (e.entry_type == wanted_type && names_match(stored_name(e.name), wanted)) {
                found = id;
                break;
            }
        }
        if (!found) return nullptr;
        current = *found;
    }
    return &c.entries[current];
}

bool in_fat_sectors(const CfbContainer& c, const CfbDirEntry& e) {
    // The root's data is the mini stream and is always read from FAT sectors. Any other entry uses
    // the mini stream when its size is below the cutoff: with cutoff 4096, size 4095 is mini and
    // 4096 is not.
    return e.entry_type == kCfbTypeRoot || e.size >= c.mini_cutoff;
}

std::vector<std::uint8_t> read_entry(const CfbContainer& c, const CfbDirEntry& e) {
    if (in_fat_sectors(c, e)) return read_fat_chain(c, e.start_sector, e.size);
    return read_mini_chain(c, e.start_sector, e.size);
}

template <typename Component>
std::optional<std::vector<std::uint8_t>> find_and_read(const CfbContainer& c, std::span<const Component> path) {
    const CfbDirEntry* entry = find_stream(c, path);
    if (entry == nullptr) return std::nullopt;
    return read_entry(c, *entry);
}

// The file's own bytes of a stream whose sectors follow one another and lie wholly inside the file; then they are
// exactly what reading the chain would copy out.
std::optional<Bytes> contiguous_bytes(const CfbContainer& c, const CfbDirEntry& e) {
    if (!in_fat_sectors(c, e) || e.size == 0) return std::nullopt;
    // needed rounds up to whole sectors: a 1000-byte stream with 512-byte sectors needs (999 /
    // 512) + 1 = 2.
    const std::uint64_t needed = (e.size - 1) / c.sector_size + 1;
    const std::vector<std::uint32_t> chain = walk_sector_chain(c.fat, e.start_sector);
    if (chain.size() < needed) return std::nullopt;
    for (std::uint64_t i = 1; i < needed; ++i) {
        // Each sector must equal the first plus its index; any gap sends the caller back to
        // copying the chain.
        if (std::uint64_t{chain[i]} != std::uint64_t{chain[0]} + i) return std::nullopt;
    }
    const std::uint64_t offset = sector_offset(c.sector_size, chain[0]);
    // Written as a subtraction so that offset plus size cannot overflow.
    if (offset > c.file_data.size() || e.size > c.file_data.size() - offset) return std::nullopt;
    return c.file_data.subspan(offset, e.size);
}

template <typename Component>
std::optional<CfbStreamBytes> find_and_borrow(const CfbContainer& c, std::span<const Component> path) {
    const CfbDirEntry* entry = find_stream(c, path);
    if (entry == nullptr) return std::nullopt;
    // The borrowed view points into the bytes given to open_cfb and is valid only as long as they
    // are.
    if (const std::optional<Bytes> borrowed = contiguous_bytes(c, *entry)) return CfbStreamBytes(*borrowed);
    return CfbStreamBytes(read_entry(c, *entry));
}

}  // namespace

// Follows table from start, collecting sector numbers until it reaches a marker, a repeat, a
// number beyond the table, or more steps than the table has entries. A number beyond the table is
// still kept as the last element, and a marker start gives an empty chain.
std::vector<std::uint32_t> walk_sector_chain(std::span<const std::uint32_t> table, std::uint32_t start) {
    std::vector<std::uint32_t> chain;
    if (is_marker(start)) return chain;
    std::unordered_set<std::uint32_t> visited;
    std::uint32_t current = start;
    for (;;) {
        if (!visited.insert(current).second) break;
        if (chain.size() > table.size()) break;
        chain.push_back(current);
        if (current >= table.size()) break;
        current = table[current];
        if (is_marker(current)) break;
    }
    return chain;
}

std::vector<std::uint8_t> read_fat_chain(const CfbContainer& c, std::uint32_t start, std::uint64_t size) {
    const std::vector<std::uint32_t> chain = walk_sector_chain(c.fat, start);
    // An overflowing product is taken as unlimited, so size alone then bounds total.
    const std::uint64_t chain_bytes = checked_mul(chain.size(), c.sector_size).value_or(~std::uint64_t{0});
    // The output is the smaller of what the chain covers and the declared size; sectors past the
    // file end add zeros.
    const std::uint64_t total = std::min(chain_bytes, size);
    std::vector<std::uint8_t> out;
    out.reserve(total);
    for (std::uint32_t sector : chain) {
        if (out.size() >= total) break;
        append_or_zero(out, c.file_data, sector_offset(c.sector_size, sector),
                       std::min<std::uint64_t>(c.sector_size, total - out.size()));
    }
    return out;
}

std::expected<CfbContainer, std::string> open_cfb(Bytes file) {
    if (file.size() < kSignature.size() || !std::equal(kSignature.begin(), kSignature.end(), file.begin())) {
        return std::unexpected(std::string(msg::kNoSignature));
    }
    if (file.size() < kHeaderSize) return std::unexpected(std::string(msg::kShortHeader));

    CfbContainer c;
    c.file_data = file;
    // A full 512-byte header is present here, so these fixed-offset reads succeed and are
    // dereferenced directly.
    const std::uint16_t shift = *read_u16le(file, kHeaderSectorShift);
    if (shift != 9 && shift != 12) return std::unexpected(with_number(msg::kSectorShift, shift));
    // Shift 9 gives 512-byte sectors, and 12 gives 4096-byte ones.
    c.sector_size = std::uint64_t{1} << shift;
    const std::uint16_t mini_shift = *read_u16le(file, kHeaderMiniShift);
    if (mini_shift != 6) return std::unexpected(with_number(msg::kMiniShift, mini_shift));

    // The file's own sector counts are never trusted; the file length bounds everything.
    const std::uint64_t sector_count =
        file.size() > c.sector_size ? (file.size() - c.sector_size + c.sector_size - 1) / c.sector_size : 0;
    if (sector_count > kMaxSectors) return std::unexpected(std::string(msg::kSectorCount));

    c.fat = read_fat(file, c.sector_size, sector_count);
    if (c.fat.empty()) return std::unexpected(std::string(msg::kNoFat));

    // A marker as the directory's first sector gives an empty chain and this error.
    const auto dir_chain = walk_sector_chain(c.fat, *read_u32le(file, kHeaderFirstDirSector));
    if (dir_chain.empty()) return std::unexpected(std::string(msg::kNoDirectory));
    c.entries = read_directory(file, c.sector_size, dir_chain);

    // The first root-type entry is taken wherever it stands, not necessarily entry 0.
    const auto root = std::find_if(c.entries.begin(), c.entries.end(),
                                   [](const CfbDirEntry& e) { return e.entry_type == kCfbTypeRoot; });
    if (root == c.entries.end()) return std::unexpected(std::string(msg::kNoRoot));
    c.root = static_cast<std::uint64_t>(root - c.entries.begin());

    // Stored as read; in_fat_sectors compares each entry's size with it.
    c.mini_cutoff = *read_u32le(file, kHeaderMiniCutoff);
    c.mini_fat = read_mini_fat(file, c.sector_size, walk_sector_chain(c.fat, *read_u32le(file, kHeaderFirstMiniFatSector)));
    // c.fat and c.file_data must already be set, since read_fat_chain reads both; mini sector
    // offsets then index into this buffer.
    c.mini_stream = read_fat_chain(c, root->start_sector, root->size);
    return c;
}

std::optional<std::vector<std::uint8_t>> read_cfb_stream(const CfbContainer& container,
                                                         std::span<const std::string> path) {
    return find_and_read(container, path);
}

std::optional<std::vector<std::uint8_t>> read_cfb_stream(const CfbContainer& container,
                                                         std::initializer_list<std::string_view> path) {
    // The span views the initializer list's elements in place and lasts only for this call.
    return find_and_read(container, std::span<const std::string_view>(path.begin(), path.size()));
}

std::optional<CfbStreamBytes> borrow_cfb_stream(const CfbContainer& container, std::span<const std::string> path) {
    return find_and_borrow(container, path);
}

std::optional<CfbStreamBytes> borrow_cfb_stream(const CfbContainer& container,
                                                std::initializer_list<std::string_view> path) {
    return find_and_borrow(container, std::span<const std::string_view>(path.begin(), path.size()));
}

}  // namespace tw
