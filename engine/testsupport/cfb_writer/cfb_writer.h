#pragma once
// Builds compound files (OLE2/CFB) for tests: well-formed ones that independent readers accept, and, through
// the corruption hooks, every kind of damage a reader has to survive. Nothing here is used by the engine.
//
//   tw::testsupport::CfbBuilder b;                       // 512-byte sectors
//   b.add_stream({"Contents"}, contents_bytes);
//   b.add_stream({"Quill", "QuillSub", "CONTENTS"}, quill_bytes);
//   std::vector<std::uint8_t> file = b.build();
//
// Layout of a built file, in sector order: FAT sectors, DIFAT sectors, directory sectors, mini FAT sectors,
// the mini stream, then every large stream in the order it was added, each stored in consecutive sectors.
// Streams below the mini cutoff (4096 unless changed) live in the mini stream; empty streams get no sector.
// Names may hold any UTF-8 text, an embedded "\0" included (it is stored as a U+0000 unit and counted in the
// stored name length, as some writers do).

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tw::testsupport {

inline constexpr std::uint32_t kCfbFreeSect = 0xFFFFFFFF;
inline constexpr std::uint32_t kCfbEndOfChain = 0xFFFFFFFE;
inline constexpr std::uint32_t kCfbFatSect = 0xFFFFFFFD;
inline constexpr std::uint32_t kCfbDifSect = 0xFFFFFFFC;
inline constexpr std::uint32_t kCfbNoStream = 0xFFFFFFFF;

// Header offsets, for patch_u16 / patch_u32 on fields without a named setter.
inline constexpr std::uint64_t kCfbHeaderSectorShift = 0x1E;
inline constexpr std::uint64_t kCfbHeaderMiniShift = 0x20;
inline constexpr std::uint64_t kCfbHeaderFirstDirSector = 0x30;
inline constexpr std::uint64_t kCfbHeaderMiniCutoff = 0x38;
inline constexpr std::uint64_t kCfbHeaderFirstMiniFatSector = 0x3C;
inline constexpr std::uint64_t kCfbHeaderFirstDifatSector = 0x44;
inline constexpr std::uint64_t kCfbHeaderDifat = 0x4C;

// Where build() put things; sector numbers count from 0 after the header sector, as in the file.
struct CfbLayout {
    std::uint32_t sector_size = 512;
    std::vector<std::uint32_t> fat_sectors;
    std::vector<std::uint32_t> difat_sectors;
    std::vector<std::uint32_t> directory_sectors;
    std::vector<std::uint32_t> mini_fat_sectors;
    std::vector<std::uint32_t> mini_stream_sectors;
    // Per directory entry (index = entry number): its start sector (a mini sector when in_mini_stream) or
    // kCfbEndOfChain, and whether its data lives in the mini stream.
    std::vector<std::uint32_t> entry_start;
    std::vector<bool> entry_in_mini_stream;

    // Byte offset of sector n in the file.
    std::uint64_t sector_offset(std::uint32_t n) const { return (std::uint64_t{n} + 1) * sector_size; }
    // Byte offset of directory entry i in the file.
    std::uint64_t entry_offset(std::uint32_t i) const;
};

using CfbPath = std::initializer_list<std::string_view>;

class CfbBuilder {
public:
    // sector_size is 512 or 4096 (anything else is taken as 512).
    explicit CfbBuilder(std::uint32_t sector_size = 512);

    // Adds a stream under the storages of the path (created on first use) and returns its entry number.
    // Adding the same stream path twice adds a second entry of the same name.
    std::uint32_t add_stream(CfbPath path, std::vector<std::uint8_t> data);
    std::uint32_t add_stream(std::span<const std::string> path, std::vector<std::uint8_t> data);
    // Adds (or finds) a storage and returns its entry number. The root entry is entry 0.
    std::uint32_t add_storage(CfbPath path);
    std::uint32_t add_storage(std::span<const std::string> path);

    // Layout options.
    void set_mini_cutoff(std::uint32_t cutoff);          // default 4096; streams below it go to the mini stream
    void set_header_difat_limit(std::uint32_t count);    // FAT sectors listed in the header (max 109, default 109);
                                                         // the rest go to a DIFAT chain
    void set_extra_fat_sectors(std::uint32_t count);     // adds unused FAT sectors (to reach a DIFAT chain cheaply)
    // Overrides the left, right and child links of one entry (the root is entry 0) with the values given.
    // Entries without an override keep the default tree: the children of each storage form a balanced binary
    // tree in (name length, upper-cased name) order, same-named siblings in the order they were added.
    void set_entry_links(std::uint32_t entry, std::uint32_t left, std::uint32_t right, std::uint32_t child);

    // Corruption hooks, applied to the finished bytes in this order: FAT / mini FAT entries, directory fields,
    // header fields, raw patches, truncation. Offsets past the end of the file are ignored.
    void set_sector_shift(std::uint16_t shift);
    void set_mini_sector_shift(std::uint16_t shift);
    void set_first_directory_sector(std::uint32_t sector);
    void set_first_mini_fat_sector(std::uint32_t sector);
    void set_first_difat_sector(std::uint32_t sector);
    void set_header_difat(std::uint32_t index, std::uint32_t sector);  // index 0..108
    void set_fat_entry(std::uint32_t sector, std::uint32_t next);       // e.g. to build a cycle
    void set_mini_fat_entry(std::uint32_t mini_sector, std::uint32_t next);
    void set_entry_size(std::uint32_t entry, std::uint64_t size);      // the raw 64-bit stored size
    void set_entry_start_sector(std::uint32_t entry, std::uint32_t sector);
    void set_entry_type(std::uint32_t entry, std::uint8_t type);
    void set_entry_name_length(std::uint32_t entry, std::uint16_t bytes);
    void patch_u16(std::uint64_t offset, std::uint16_t value);
    void patch_u32(std::uint64_t offset, std::uint32_t value);
    void truncate(std::uint64_t length);

    // The file, and optionally where its parts went.
    std::vector<std::uint8_t> build(CfbLayout* layout = nullptr) const;

private:
    struct Node {
        std::u16string name;
        std::uint8_t type = 0;
        std::vector<std::uint8_t> data;
        std::vector<std::uint32_t> children;
        std::optional<std::uint32_t> left, right, child;  // explicit links from set_entry_links
    };
    struct Patch {
        int stage;
        std::uint64_t key;  // sector, entry or offset, depending on kind
        int kind;
        std::uint64_t value;
    };

    std::uint32_t find_or_add(std::uint32_t parent, std::u16string name, std::uint8_t type, bool reuse);
    void add_patch(int stage, int kind, std::uint64_t key, std::uint64_t value);

    std::uint32_t sector_size_;
    std::uint32_t mini_cutoff_ = 4096;
    std::uint32_t header_difat_limit_ = 109;
    std::uint32_t extra_fat_sectors_ = 0;
    std::vector<Node> nodes_;
    std::vector<Patch> patches_;
    std::optional<std::uint64_t> truncate_;
};

}  // namespace tw::testsupport
