#pragma once
// Reader of OLE2 compound files (CFB) held in memory. Written for damaged files: only the header fields it
// needs are checked, stored counts are never trusted, every stored link is followed with a cycle guard, data
// past the end of the file reads as a fixed filler, and every structure is capped by the file size.
// Opening fails only when the bytes cannot be a compound file or nothing usable is left; reading a stream
// never fails, it finds the stream (possibly short or zero-filled where damaged) or gives nothing.

#include <cstdint>
#include <expected>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/byte_reader.h"

namespace tw {

// Sector numbers from this value up are markers (free, end of chain, FAT, DIFAT...), never sectors.
inline constexpr std::uint32_t kCfbFirstMarker = 0xFFFFFFFA;
inline constexpr std::uint32_t kCfbNoEntry = 0xFFFFFFFF;

inline constexpr std::uint8_t kCfbTypeEmpty = 0;
inline constexpr std::uint8_t kCfbTypeStorage = 1;
inline constexpr std::uint8_t kCfbTypeStream = 2;
inline constexpr std::uint8_t kCfbTypeRoot = 5;

struct CfbDirEntry {
    std::string name;  // UTF-8, as stored (embedded or trailing U+0000 units kept)
    std::uint64_t size = 0;
    std::uint32_t start_sector = 0xFFFFFFFE;
    std::uint32_t left = kCfbNoEntry;
    std::uint32_t right = kCfbNoEntry;
    std::uint32_t child = kCfbNoEntry;
    std::uint8_t entry_type = kCfbTypeEmpty;
};

// An opened compound file. It borrows the file bytes: keep the caller's buffer alive and unchanged while the
// container is in use. Built once by open_cfb and read-only afterwards.
struct CfbContainer {
    std::vector<std::uint32_t> fat;
    std::vector<std::uint32_t> mini_fat;
    std::vector<CfbDirEntry> entries;  // file order: entry number = index
    std::vector<std::uint8_t> mini_stream;
    Bytes file_data;
    std::uint64_t sector_size = 512;
    std::uint64_t mini_cutoff = 4096;
    std::uint64_t root = 0;
};

std::expected<CfbContainer, std::string> open_cfb(Bytes file);

// The bytes of the stream at path (storage names from the root down, the stream name last), or nothing when
// the path is empty or a component is not found. Names compare with ASCII letters folded to lower case only.
std::optional<std::vector<std::uint8_t>> read_cfb_stream(const CfbContainer& container,
                                                         std::span<const std::string> path);
std::optional<std::vector<std::uint8_t>> read_cfb_stream(const CfbContainer& container,
                                                         std::initializer_list<std::string_view> path);

// A stream's bytes, borrowed from the file when its sectors follow one another there (a large stream usually
// does), so a stream of hundreds of megabytes is not held twice; copied out like read_cfb_stream otherwise.
// Borrowed bytes are valid while the file's bytes are.
class CfbStreamBytes {
public:
    explicit CfbStreamBytes(Bytes borrowed) : borrowed_(borrowed) {}
    explicit CfbStreamBytes(std::vector<std::uint8_t> copy) : copy_(std::move(copy)), is_copy_(true) {}

    Bytes bytes() const { return is_copy_ ? Bytes(copy_) : borrowed_; }
    bool is_borrowed() const { return !is_copy_; }

private:
    Bytes borrowed_;
    std::vector<std::uint8_t> copy_;
    bool is_copy_ = false;
};

// The same bytes as read_cfb_stream gives for the path, borrowed where they can be.
std::optional<CfbStreamBytes> borrow_cfb_stream(const CfbContainer& container, std::span<const std::string> path);
std::optional<CfbStreamBytes> borrow_cfb_stream(const CfbContainer& container,
                                                std::initializer_list<std::string_view> path);

// The building blocks, exposed for tests. walk_sector_chain returns the distinct sectors of one chain of a
// next-sector table (the FAT or the mini FAT); read_fat_chain returns up to size bytes of a FAT chain,
// zero-filled where sectors lie past the end of the file.
std::vector<std::uint32_t> walk_sector_chain(std::span<const std::uint32_t> table, std::uint32_t start);
std::vector<std::uint8_t> read_fat_chain(const CfbContainer& container, std::uint32_t start, std::uint64_t size);

}  // namespace tw
