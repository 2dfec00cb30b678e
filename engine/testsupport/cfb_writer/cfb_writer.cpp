/*
 * Turns a tree of named storages and streams, kept in nodes_ with the root at index 0, into the
 * bytes of a compound file, then damages those bytes on request. add_stream and add_storage grow
 * the tree through find_or_add. The layout setters change fields read later by build(), while the
 * corruption setters only append Patch records. build() counts the sectors every part needs and
 * hands out sector numbers in a fixed order. It then fills a zeroed buffer with the data, the FAT,
 * the mini FAT, the directory, the DIFAT and the header, and finally applies the patches stage by
 * stage and truncates. Because build() is const and reads only the recorded state, it can be
 * called repeatedly.
 */
#include "testsupport/cfb_writer/cfb_writer.h"

#include <algorithm>
#include <cstring>

#include "common/utf.h"

namespace tw::testsupport {

namespace {

constexpr std::uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
// A directory entry takes 128 bytes, so a 512-byte sector holds 4 entries and a 4096-byte sector
// holds 32.
constexpr std::uint32_t kEntrySize = 128;
constexpr std::uint32_t kMiniSectorSize = 64;
// The header keeps 109 FAT sector numbers starting at 0x4C, and 0x4C + 109 * 4 = 512 bytes fills
// exactly the header sector.
constexpr std::uint32_t kHeaderDifatSlots = 109;
constexpr std::uint8_t kTypeStorage = 1;
constexpr std::uint8_t kTypeStream = 2;
constexpr std::uint8_t kTypeRoot = 5;

// Patch stages, in the order they are applied.
enum Stage { kStageFat = 0, kStageDirectory = 1, kStageHeader = 2, kStageRaw = 3 };
// Says which field a patch writes and how to read its key: a FAT or mini FAT index for the first
// two kinds, an entry number for the entry kinds, and a byte offset for the raw kinds.
enum Kind {
    kFatEntry,
    kMiniFatEntry,
    kEntrySizeField,
    kEntryStart,
    kEntryType,
    kEntryNameLength,
    kRaw16,
    kRaw32,
};

// Checks offset against the size before subtracting, so offset + width is never computed. An
// offset of all ones, as entry_offset returns for a missing entry, therefore fails instead of
// wrapping round.
bool fits(const std::vector<std::uint8_t>& out, std::uint64_t offset, std::uint64_t width) {
    return offset <= out.size() && out.size() - offset >= width;
}

// Writes little-endian and does nothing when the value would run past the end. This is how writes
// beyond the file are ignored.
void put_u16(std::vector<std::uint8_t>& out, std::uint64_t offset, std::uint16_t v) {
    if (!fits(out, offset, 2)) return;
    out[offset] = static_cast<std::uint8_t>(v);
    out[offset + 1] = static_cast<std::uint8_t>(v >> 8);
}

void put_u32(std::vector<std::uint8_t>& out, std::uint64_t offset, std::uint32_t v) {
    if (!fits(out, offset, 4)) return;
    for (int i = 0; i < 4; ++i) out[offset + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void put_u64(std::vector<std::uint8_t>& out, std::uint64_t offset, std::uint64_t v) {
    if (!fits(out, offset, 8)) return;
    for (int i = 0; i < 8; ++i) out[offset + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Rounds up, and the result is narrowed to 32 bits. For example, 100 bytes in 64-byte mini sectors
// gives (100 + 63) / 64 = 2, and 0 gives 0; b must not be zero.
std::uint32_t div_ceil(std::uint64_t a, std::uint64_t b) { return static_cast<std::uint32_t>((a + b - 1) / b); }

// The order that the format prescribes for siblings: shorter names first, then by upper-cased units.
bool name_less(const std::u16string& a, const std::u16string& b) {
    // Length decides first, so "Z" sorts before "ab". Only ASCII a to z are folded; every other
    // unit is compared by its raw value, and equal names return false.
    if (a.size() != b.size()) return a.size() < b.size();
    for (std::size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i], y = b[i];
        if (x >= u'a' && x <= u'z') x = static_cast<char16_t>(x - 32);
        if (y >= u'a' && y <= u'z') y = static_cast<char16_t>(y - 32);
        if (x != y) return x < y;
    }
    return false;
}

// The links that build() computes for each entry; every link starts as no stream.
struct Links {
    std::uint32_t left = kCfbNoStream, right = kCfbNoStream, child = kCfbNoStream;
};

// Makes sorted[lo, hi) a balanced binary tree and returns its top entry.
std::uint32_t balance(const std::vector<std::uint32_t>& sorted, std::size_t lo, std::size_t hi,
                      std::vector<Links>& links) {
    // Takes the middle of the range as the top and recurses on both halves. For five sorted names
    // a..e, c is the top, b (with left a) is on its left and e (with left d) is on its right. An
    // empty range yields no stream, which ends a branch.
    if (lo >= hi) return kCfbNoStream;
    const std::size_t mid = lo + (hi - lo) / 2;
    const std::uint32_t top = sorted[mid];
    links[top].left = balance(sorted, lo, mid, links);
    links[top].right = balance(sorted, mid + 1, hi, links);
    return top;
}

}  // namespace

std::uint64_t CfbLayout::entry_offset(std::uint32_t i) const {
    const std::uint32_t per = sector_size / kEntrySize;
    // For example, with 512-byte sectors per is 4, so entry 5 lands 128 bytes into
    // directory_sectors[1]. An entry past the directory returns all ones, which fits() rejects.
    if (per == 0 || i / per >= directory_sectors.size()) return ~std::uint64_t{0};
    return sector_offset(directory_sectors[i / per]) + std::uint64_t{i % per} * kEntrySize;
}

// Any size other than 4096 becomes 512. Entry 0 is always the root, so add_stream and add_storage
// count entry numbers from 1.
CfbBuilder::CfbBuilder(std::uint32_t sector_size) : sector_size_(sector_size == 4096 ? 4096 : 512) {
    Node root;
    root.name = u"Root Entry";
    root.type = kTypeRoot;
    nodes_.push_back(std::move(root));
}

std::uint32_t CfbBuilder::find_or_add(std::uint32_t parent, std::u16string name, std::uint8_t type, bool reuse) {
    if (reuse) {
        // Only direct children of parent are searched, and both type and name must match, so a
        // stream never stands in for a storage of the same name.
        for (std::uint32_t c : nodes_[parent].children) {
            if (nodes_[c].type == type && nodes_[c].name == name) return c;
        }
    }
    // The new entry number is the count before the push. The parent's children list keeps
    // insertion order, which later breaks ties between same-named siblings.
    const auto index = static_cast<std::uint32_t>(nodes_.size());
    Node node;
    node.name = std::move(name);
    node.type = type;
    nodes_.push_back(std::move(node));
    nodes_[parent].children.push_back(index);
    return index;
}

std::uint32_t CfbBuilder::add_stream(std::span<const std::string> path, std::vector<std::uint8_t> data) {
    std::uint32_t parent = 0;
    // An empty path adds nothing and returns the root's entry number.
    if (path.empty()) return parent;
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        parent = find_or_add(parent, utf8_to_utf16(path[i]), kTypeStorage, true);
    }
    // The last part is never reused, so adding the same path twice creates a second stream entry.
    const std::uint32_t index = find_or_add(parent, utf8_to_utf16(path.back()), kTypeStream, false);
    nodes_[index].data = std::move(data);
    return index;
}

std::uint32_t CfbBuilder::add_stream(CfbPath path, std::vector<std::uint8_t> data) {
    // Copies the views into owned strings so the span overload can do the work.
    std::vector<std::string> parts(path.begin(), path.end());
    return add_stream(std::span<const std::string>(parts), std::move(data));
}

std::uint32_t CfbBuilder::add_storage(std::span<const std::string> path) {
    std::uint32_t parent = 0;
    // Every part is found or created as a storage; an empty path returns 0.
    for (const std::string& part : path) parent = find_or_add(parent, utf8_to_utf16(part), kTypeStorage, true);
    return parent;
}

std::uint32_t CfbBuilder::add_storage(CfbPath path) {
    std::vector<std::string> parts(path.begin(), path.end());
    return add_storage(std::span<const std::string>(parts));
}

void CfbBuilder::set_mini_cutoff(std::uint32_t cutoff) { mini_cutoff_ = cutoff; }
void CfbBuilder::set_header_difat_limit(std::uint32_t count) {
    // Values above 109 are clamped. With 0, every FAT sector is listed through the DIFAT chain.
    header_difat_limit_ = std::min(count, kHeaderDifatSlots);
}
void CfbBuilder::set_extra_fat_sectors(std::uint32_t count) { extra_fat_sectors_ = count; }

void CfbBuilder::set_entry_links(std::uint32_t entry, std::uint32_t left, std::uint32_t right, std::uint32_t child) {
    if (entry >= nodes_.size()) return;
    nodes_[entry].left = left;
    nodes_[entry].right = right;
    nodes_[entry].child = child;
}

void CfbBuilder::add_patch(int stage, int kind, std::uint64_t key, std::uint64_t value) {
    patches_.push_back(Patch{stage, key, kind, value});
}

void CfbBuilder::set_sector_shift(std::uint16_t shift) { add_patch(kStageHeader, kRaw16, kCfbHeaderSectorShift, shift); }
void CfbBuilder::set_mini_sector_shift(std::uint16_t shift) {
    add_patch(kStageHeader, kRaw16, kCfbHeaderMiniShift, shift);
}
void CfbBuilder::set_first_directory_sector(std::uint32_t sector) {
    add_patch(kStageHeader, kRaw32, kCfbHeaderFirstDirSector, sector);
}
void CfbBuilder::set_first_mini_fat_sector(std::uint32_t sector) {
    add_patch(kStageHeader, kRaw32, kCfbHeaderFirstMiniFatSector, sector);
}
void CfbBuilder::set_first_difat_sector(std::uint32_t sector) {
    add_patch(kStageHeader, kRaw32, kCfbHeaderFirstDifatSector, sector);
}
void CfbBuilder::set_header_difat(std::uint32_t index, std::uint32_t sector) {
    // An index of 109 or more is dropped without a patch.
    if (index < kHeaderDifatSlots) add_patch(kStageHeader, kRaw32, kCfbHeaderDifat + 4 * std::uint64_t{index}, sector);
}
void CfbBuilder::set_fat_entry(std::uint32_t sector, std::uint32_t next) { add_patch(kStageFat, kFatEntry, sector, next); }
void CfbBuilder::set_mini_fat_entry(std::uint32_t mini_sector, std::uint32_t next) {
    add_patch(kStageFat, kMiniFatEntry, mini_sector, next);
}
void CfbBuilder::set_entry_size(std::uint32_t entry, std::uint64_t size) {
    add_patch(kStageDirectory, kEntrySizeField, entry, size);
}
void CfbBuilder::set_entry_start_sector(std::uint32_t entry, std::uint32_t sector) {
    add_patch(kStageDirectory, kEntryStart, entry, sector);
}
void CfbBuilder::set_entry_type(std::uint32_t entry, std::uint8_t type) {
    add_patch(kStageDirectory, kEntryType, entry, type);
}
void CfbBuilder::set_entry_name_length(std::uint32_t entry, std::uint16_t bytes) {
    add_patch(kStageDirectory, kEntryNameLength, entry, bytes);
}
void CfbBuilder::patch_u16(std::uint64_t offset, std::uint16_t value) { add_patch(kStageRaw, kRaw16, offset, value); }
void CfbBuilder::patch_u32(std::uint64_t offset, std::uint32_t value) { add_patch(kStageRaw, kRaw32, offset, value); }
void CfbBuilder::truncate(std::uint64_t length) { truncate_ = length; }

std::vector<std::uint8_t> CfbBuilder::build(CfbLayout* layout_out) const {
    const std::uint32_t ss = sector_size_;
    // The number of 32-bit FAT or mini FAT entries in one sector, 128 for 512-byte sectors.
    const std::uint32_t per_sector = ss / 4;
    const std::uint32_t entries_per_sector = ss / kEntrySize;
    const auto entry_count = static_cast<std::uint32_t>(nodes_.size());

    CfbLayout layout;
    layout.sector_size = ss;
    layout.entry_start.assign(entry_count, kCfbEndOfChain);
    layout.entry_in_mini_stream.assign(entry_count, false);

    // Mini stream first: it decides how many sectors the mini FAT and the root's stream take.
    std::uint32_t mini_sectors = 0;
    // The root is skipped. Non-empty streams strictly below the cutoff get consecutive runs of
    // mini sectors: sizes 100 and 10 start at mini sectors 0 and 2.
    for (std::uint32_t i = 1; i < entry_count; ++i) {
        const Node& n = nodes_[i];
        if (n.type != kTypeStream || n.data.empty() || n.data.size() >= mini_cutoff_) continue;
        layout.entry_start[i] = mini_sectors;
        layout.entry_in_mini_stream[i] = true;
        mini_sectors += div_ceil(n.data.size(), kMiniSectorSize);
    }
    const std::uint64_t mini_stream_bytes = std::uint64_t{mini_sectors} * kMiniSectorSize;
    // For example, 200 mini sectors at 128 entries per sector need 2 mini FAT sectors, and 200 *
    // 64 = 12800 bytes fill 25 sectors of 512 bytes.
    const std::uint32_t mini_fat_count = div_ceil(mini_sectors, per_sector);
    const std::uint32_t mini_stream_count = div_ceil(mini_stream_bytes, ss);
    // For example, 5 entries at 4 per 512-byte sector need 2 directory sectors.
    const std::uint32_t dir_count = std::max<std::uint32_t>(1, div_ceil(entry_count, entries_per_sector));
    std::uint32_t big_count = 0;
    for (std::uint32_t i = 1; i < entry_count; ++i) {
        const Node& n = nodes_[i];
        // This is exactly the set the mini stream loop skipped: non-empty streams at or above the
        // cutoff.
        if (n.type == kTypeStream && !n.data.empty() && n.data.size() >= mini_cutoff_) {
            big_count += div_ceil(n.data.size(), ss);
        }
    }
    const std::uint32_t others = dir_count + mini_fat_count + mini_stream_count + big_count;

    // The FAT must also describe its own sectors and the DIFAT sectors, so grow it until everything fits.
    std::uint32_t fat_count = 1 + extra_fat_sectors_;
    std::uint32_t difat_count = 0;
    // A DIFAT sector lists per_sector - 1 FAT sectors, and its last slot links to the next DIFAT
    // sector. For example, with 512-byte sectors and 200 other sectors, a single FAT sector (128
    // entries) is less than 201, but two FAT sectors (256 entries) cover 202, so the loop stops
    // there.
    for (;;) {
        difat_count = fat_count > header_difat_limit_ ? div_ceil(fat_count - header_difat_limit_, per_sector - 1) : 0;
        if (std::uint64_t{fat_count} * per_sector >= std::uint64_t{others} + fat_count + difat_count) break;
        ++fat_count;
    }

    // Sector numbers are handed out in call order, so these calls fix the layout order; large
    // streams take theirs afterwards.
    std::uint32_t next_sector = 0;
    auto take = [&](std::uint32_t count, std::vector<std::uint32_t>& into) {
        for (std::uint32_t i = 0; i < count; ++i) into.push_back(next_sector++);
    };
    take(fat_count, layout.fat_sectors);
    take(difat_count, layout.difat_sectors);
    take(dir_count, layout.directory_sectors);
    take(mini_fat_count, layout.mini_fat_sectors);
    take(mini_stream_count, layout.mini_stream_sectors);

    std::vector<std::uint32_t> fat(std::uint64_t{fat_count} * per_sector, kCfbFreeSect);
    // Links each listed sector to the next and ends the last with end of chain; an empty list
    // writes nothing.
    auto chain = [&](const std::vector<std::uint32_t>& sectors) {
        for (std::size_t i = 0; i < sectors.size(); ++i) {
            fat[sectors[i]] = i + 1 < sectors.size() ? sectors[i + 1] : kCfbEndOfChain;
        }
    };
    // FAT and DIFAT sectors are marked with their own markers and are not chained.
    for (std::uint32_t s : layout.fat_sectors) fat[s] = kCfbFatSect;
    for (std::uint32_t s : layout.difat_sectors) fat[s] = kCfbDifSect;
    chain(layout.directory_sectors);
    chain(layout.mini_fat_sectors);
    chain(layout.mini_stream_sectors);

    const std::uint64_t total_sectors = next_sector + std::uint64_t{big_count};
    // The extra sector is the header. The buffer starts zeroed, so sector tails and unused fields
    // stay zero.
    std::vector<std::uint8_t> out((total_sectors + 1) * ss, 0);

    // Large streams, each in consecutive sectors.
    for (std::uint32_t i = 1; i < entry_count; ++i) {
        const Node& n = nodes_[i];
        // Non-empty data guarantees count >= 1, so sectors.front() exists. The memcpy leaves the
        // tail of the last sector zero.
        if (n.type != kTypeStream || n.data.empty() || layout.entry_in_mini_stream[i]) continue;
        const std::uint32_t count = div_ceil(n.data.size(), ss);
        std::vector<std::uint32_t> sectors;
        take(count, sectors);
        chain(sectors);
        layout.entry_start[i] = sectors.front();
        std::memcpy(out.data() + layout.sector_offset(sectors.front()), n.data.data(), n.data.size());
    }

    // Mini stream contents and the mini FAT.
    std::vector<std::uint8_t> mini_stream(mini_stream_bytes, 0);
    std::vector<std::uint32_t> mini_fat(std::uint64_t{mini_fat_count} * per_sector, kCfbFreeSect);
    for (std::uint32_t i = 1; i < entry_count; ++i) {
        if (!layout.entry_in_mini_stream[i]) continue;
        const Node& n = nodes_[i];
        const std::uint32_t first = layout.entry_start[i];
        const std::uint32_t count = div_ceil(n.data.size(), kMiniSectorSize);
        // Each stream's mini sectors are consecutive, so its chain simply counts up from first.
        for (std::uint32_t k = 0; k < count; ++k) mini_fat[first + k] = k + 1 < count ? first + k + 1 : kCfbEndOfChain;
        std::memcpy(mini_stream.data() + std::uint64_t{first} * kMiniSectorSize, n.data.data(), n.data.size());
    }
    for (std::uint32_t k = 0; k < mini_stream_count; ++k) {
        const std::uint64_t from = std::uint64_t{k} * ss;
        // The last sector may be partial: 640 bytes of mini stream fill sector 0 and copy the
        // remaining 128 bytes into sector 1.
        const std::uint64_t n = std::min<std::uint64_t>(ss, mini_stream_bytes - from);
        std::memcpy(out.data() + layout.sector_offset(layout.mini_stream_sectors[k]), mini_stream.data() + from, n);
    }
    for (std::uint32_t k = 0; k < mini_fat.size(); ++k) {
        // mini_fat holds mini_fat_count * per_sector entries, so k / per_sector always indexes an
        // existing mini FAT sector.
        put_u32(out, layout.sector_offset(layout.mini_fat_sectors[k / per_sector]) + 4 * (k % per_sector), mini_fat[k]);
    }
    // The root's stream is the mini stream; without one, its start stays end of chain.
    if (mini_stream_count > 0) layout.entry_start[0] = layout.mini_stream_sectors.front();

    // Sibling trees.
    std::vector<Links> links(entry_count);
    for (std::uint32_t i = 0; i < entry_count; ++i) {
        std::vector<std::uint32_t> sorted = nodes_[i].children;
        // Ties (same-named siblings) keep entry order.
        std::sort(sorted.begin(), sorted.end(), [&](std::uint32_t a, std::uint32_t b) {
            if (name_less(nodes_[a].name, nodes_[b].name)) return true;
            if (name_less(nodes_[b].name, nodes_[a].name)) return false;
            return a < b;
        });
        // A storage's child link points to the top of its children's balanced tree, and balance
        // sets the left and right links of those children. Entries without children get no stream.
        links[i].child = balance(sorted, 0, sorted.size(), links);
    }
    // Applied after all default trees, so each explicitly given link wins on its own while the
    // other two keep their defaults.
    for (std::uint32_t i = 0; i < entry_count; ++i) {
        if (nodes_[i].left) links[i].left = *nodes_[i].left;
        if (nodes_[i].right) links[i].right = *nodes_[i].right;
        if (nodes_[i].child) links[i].child = *nodes_[i].child;
    }

    // Directory.
    for (std::uint32_t d = 0; d < dir_count * entries_per_sector; ++d) {
        const std::uint64_t at = layout.entry_offset(d);
        if (d >= entry_count) {
            put_u32(out, at + 0x44, kCfbNoStream);
            put_u32(out, at + 0x48, kCfbNoStream);
            put_u32(out, at + 0x4C, kCfbNoStream);
            continue;
        }
        const Node& n = nodes_[d];
        // At most 31 units leave room for a terminating zero unit in the 64-byte name field. The
        // stored length counts that terminator in bytes: "Root Entry" gives (10 + 1) * 2 = 22.
        const std::size_t units = std::min<std::size_t>(n.name.size(), 31);
        for (std::size_t u = 0; u < units; ++u) put_u16(out, at + 2 * u, n.name[u]);
        put_u16(out, at + 0x40, static_cast<std::uint16_t>((units + 1) * 2));
        out[at + 0x42] = n.type;
        out[at + 0x43] = 1;  // black: every node black is a valid colouring for our purposes
        put_u32(out, at + 0x44, links[d].left);
        put_u32(out, at + 0x48, links[d].right);
        put_u32(out, at + 0x4C, links[d].child);
        put_u32(out, at + 0x74, layout.entry_start[d]);
        // The root's size is the mini stream's size; storages have no data and store 0.
        const std::uint64_t size = d == 0 ? mini_stream_bytes : n.data.size();
        put_u64(out, at + 0x78, size);
    }

    // FAT and DIFAT.
    for (std::uint32_t k = 0; k < fat.size(); ++k) {
        put_u32(out, layout.sector_offset(layout.fat_sectors[k / per_sector]) + 4 * (k % per_sector), fat[k]);
    }
    for (std::uint32_t i = 0; i < difat_count; ++i) {
        const std::uint64_t at = layout.sector_offset(layout.difat_sectors[i]);
        for (std::uint32_t slot = 0; slot + 1 < per_sector; ++slot) {
            // DIFAT slots continue after the FAT sectors listed in the header. With a limit of 109
            // and 128 entries per sector, DIFAT sector 0 lists FAT sectors 109 to 235, and unused
            // slots are free.
            const std::uint64_t fat_index = header_difat_limit_ + std::uint64_t{i} * (per_sector - 1) + slot;
            put_u32(out, at + 4 * slot, fat_index < fat_count ? layout.fat_sectors[fat_index] : kCfbFreeSect);
        }
        put_u32(out, at + 4 * (per_sector - 1), i + 1 < difat_count ? layout.difat_sectors[i + 1] : kCfbEndOfChain);
    }

    // Header.
    std::memcpy(out.data(), kSignature, sizeof kSignature);
    put_u16(out, 0x18, 0x003E);
    put_u16(out, 0x1A, ss == 4096 ? 4 : 3);
    put_u16(out, 0x1C, 0xFFFE);
    // 2^12 = 4096 and 2^9 = 512. The mini sector shift of 6 matches the 64-byte mini sectors used
    // above.
    put_u16(out, kCfbHeaderSectorShift, ss == 4096 ? 12 : 9);
    put_u16(out, kCfbHeaderMiniShift, 6);
    // The directory sector count is written only for 4096-byte sectors and is 0 for 512-byte
    // sectors.
    put_u32(out, 0x28, ss == 4096 ? dir_count : 0);
    put_u32(out, 0x2C, fat_count);
    put_u32(out, kCfbHeaderFirstDirSector, layout.directory_sectors.front());
    put_u32(out, kCfbHeaderMiniCutoff, mini_cutoff_);
    put_u32(out, kCfbHeaderFirstMiniFatSector, mini_fat_count ? layout.mini_fat_sectors.front() : kCfbEndOfChain);
    put_u32(out, 0x40, mini_fat_count);
    put_u32(out, kCfbHeaderFirstDifatSector, difat_count ? layout.difat_sectors.front() : kCfbEndOfChain);
    put_u32(out, 0x48, difat_count);
    for (std::uint32_t i = 0; i < kHeaderDifatSlots; ++i) {
        // Slots past the limit or past the last FAT sector are written as free.
        const bool used = i < header_difat_limit_ && i < fat_count;
        put_u32(out, kCfbHeaderDifat + 4 * i, used ? layout.fat_sectors[i] : kCfbFreeSect);
    }

    // Corruption hooks.
    for (int stage = kStageFat; stage <= kStageRaw; ++stage) {
        // Stages run in enum order and, within a stage, patches run in the order they were added.
        // A later patch to the same bytes wins, and raw patches land last.
        for (const Patch& p : patches_) {
            if (p.stage != stage) continue;
            // Entry fields of an entry that has no slot in the directory are skipped (no wrap-around to the header).
            const std::uint64_t entry_at =
                p.key <= 0xFFFFFFFF ? layout.entry_offset(static_cast<std::uint32_t>(p.key)) : ~std::uint64_t{0};
            const bool entry_kind = p.kind == kEntrySizeField || p.kind == kEntryStart || p.kind == kEntryType ||
                                    p.kind == kEntryNameLength;
            if (entry_kind && !fits(out, entry_at, kEntrySize)) continue;
            switch (p.kind) {
                case kFatEntry:
                case kMiniFatEntry: {
                    const auto& sectors = p.kind == kFatEntry ? layout.fat_sectors : layout.mini_fat_sectors;
                    // The key indexes entries across all FAT (or mini FAT) sectors. With 128 per
                    // sector, key 130 is slot 2 of the second sector; a sector past the list drops
                    // the patch.
                    const std::uint64_t k = p.key / per_sector;
                    if (k < sectors.size()) {
                        put_u32(out, layout.sector_offset(sectors[k]) + 4 * (p.key % per_sector),
                                static_cast<std::uint32_t>(p.value));
                    }
                    break;
                }
                case kEntrySizeField:
                    put_u64(out, entry_at + 0x78, p.value);
                    break;
                case kEntryStart:
                    put_u32(out, entry_at + 0x74, static_cast<std::uint32_t>(p.value));
                    break;
                case kEntryType: {
                    // Written directly because the check above ensured that the whole entry lies
                    // inside the buffer.
                    out[entry_at + 0x42] = static_cast<std::uint8_t>(p.value);
                    break;
                }
                case kEntryNameLength:
                    put_u16(out, entry_at + 0x40, static_cast<std::uint16_t>(p.value));
                    break;
                case kRaw16:
                    put_u16(out, p.key, static_cast<std::uint16_t>(p.value));
                    break;
                case kRaw32:
                    put_u32(out, p.key, static_cast<std::uint32_t>(p.value));
                    break;
                default:
                    break;
            }
        }
    }
    // Runs after every patch and only ever shrinks the file.
    if (truncate_ && *truncate_ < out.size()) out.resize(*truncate_);

    // The layout describes offsets before truncation, so some of them may lie past the end of the
    // returned bytes.
    if (layout_out) *layout_out = std::move(layout);
    return out;
}

}  // namespace tw::testsupport
