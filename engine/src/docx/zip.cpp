#include "docx/zip.h"

#include <array>
#include <utility>

namespace tw {

namespace {

constexpr std::uint32_t kLocalHeaderSignature = 0x04034B50;
constexpr std::uint32_t kCentralHeaderSignature = 0x02014B50;
constexpr std::uint32_t kEndOfCentralSignature = 0x06054B50;
constexpr std::uint16_t kVersion = 20;      // 2.0: the oldest version that knows folders and stored entries
constexpr std::uint16_t kDosDate = 0x0021;  // 1 January 1980, the earliest date a DOS time stamp can hold
constexpr std::uint16_t kStored = 0;

// The byte-at-a-time table of the reflected ZIP polynomial, derived at compile time.
constexpr std::array<std::uint32_t, 256> make_crc_table() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320U ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}
constexpr std::array<std::uint32_t, 256> kCrcTable = make_crc_table();

void put_u16(std::vector<std::uint8_t>& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void put_name(std::vector<std::uint8_t>& out, std::string_view name) { out.insert(out.end(), name.begin(), name.end()); }

// The fields that a local header and a central record share, from "version needed" to the extra length.
void put_common_fields(std::vector<std::uint8_t>& out, std::uint32_t crc, std::uint32_t size, std::size_t name_length) {
    put_u16(out, kVersion);
    put_u16(out, 0);  // flags
    put_u16(out, kStored);
    put_u16(out, 0);  // time
    put_u16(out, kDosDate);
    put_u32(out, crc);
    put_u32(out, size);  // compressed
    put_u32(out, size);  // uncompressed
    put_u16(out, static_cast<std::uint16_t>(name_length));
    put_u16(out, 0);  // extra field length
}

}  // namespace

std::uint32_t zip_crc32(std::span<const std::uint8_t> data) {
    std::uint32_t crc = 0xFFFFFFFFU;
    for (const std::uint8_t byte : data) crc = kCrcTable[(crc ^ byte) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

void add_zip_entry(ZipArchive& archive, std::string_view name, std::span<const std::uint8_t> data) {
    ZipCentralRecord record{std::string(name), zip_crc32(data), static_cast<std::uint32_t>(data.size()),
                            archive.bytes.size()};
    std::vector<std::uint8_t>& out = archive.bytes;
    put_u32(out, kLocalHeaderSignature);
    put_common_fields(out, record.crc32, record.size, name.size());
    put_name(out, name);
    out.insert(out.end(), data.begin(), data.end());
    archive.entries.push_back(std::move(record));
}

std::vector<std::uint8_t> finish_zip(ZipArchive archive) {
    std::vector<std::uint8_t>& out = archive.bytes;
    const std::uint64_t central_start = out.size();
    for (const ZipCentralRecord& record : archive.entries) {
        put_u32(out, kCentralHeaderSignature);
        put_u16(out, kVersion);  // made by
        put_common_fields(out, record.crc32, record.size, record.name.size());
        put_u16(out, 0);  // comment length
        put_u16(out, 0);  // disk number start
        put_u16(out, 0);  // internal attributes
        put_u32(out, 0);  // external attributes
        put_u32(out, static_cast<std::uint32_t>(record.local_header_offset));
        put_name(out, record.name);
    }
    const std::uint64_t central_size = out.size() - central_start;
    const auto count = static_cast<std::uint16_t>(archive.entries.size());
    put_u32(out, kEndOfCentralSignature);
    put_u16(out, 0);  // this disk
    put_u16(out, 0);  // disk of the central directory
    put_u16(out, count);
    put_u16(out, count);
    put_u32(out, static_cast<std::uint32_t>(central_size));
    put_u32(out, static_cast<std::uint32_t>(central_start));
    put_u16(out, 0);  // comment length
    return std::move(archive.bytes);
}

}  // namespace tw
