#pragma once
// A ZIP archive whose entries are stored without compression: local headers and data as entries are added,
// then the central directory and its end record. No ZIP64: sizes and offsets are written as their low 32 bits.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

struct ZipCentralRecord {
    std::string name;
    std::uint32_t crc32 = 0;
    std::uint32_t size = 0;
    std::uint64_t local_header_offset = 0;
};

struct ZipArchive {
    std::vector<std::uint8_t> bytes;
    std::vector<ZipCentralRecord> entries;
};

// CRC-32 of the ZIP format (reflected polynomial 0xEDB88320); 0 for empty data.
std::uint32_t zip_crc32(std::span<const std::uint8_t> data);

// Appends one stored entry with its local header and remembers its central record.
void add_zip_entry(ZipArchive& archive, std::string_view name, std::span<const std::uint8_t> data);

// Appends the central directory and the end-of-central-directory record; returns the finished archive.
std::vector<std::uint8_t> finish_zip(ZipArchive archive);

}  // namespace tw
