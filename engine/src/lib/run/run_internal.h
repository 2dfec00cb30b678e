#pragma once
// The steps of a run that its tests reach into: listing the input, the before/after snapshot of a source file,
// the capped read, the temporary report name and the report entry of one file.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "common/text_format.h"
#include <string_view>
#include <utility>
#include <vector>

#include "lib/error/engine_error.h"
#include "lib/report/report.h"
#include "lib/run/recover_file.h"

namespace tw::run_detail {

// pattern with each "{}" replaced by the next argument, in order.
using tw::fill_text;
using tw::decimal;

// The input itself when it is a regular file; the regular .pub files directly inside it, sorted by name byte by
// byte, when it is a folder; InvalidInput for anything else (a FIFO, a device, a socket), Io when unreadable.
std::expected<std::vector<std::filesystem::path>, EngineError> list_inputs(const std::filesystem::path& input);

struct FileTime {
    std::int64_t seconds = 0;
    std::uint32_t nanoseconds = 0;

    bool operator==(const FileTime&) const = default;
};

struct FileMetadata {
    std::uint64_t size = 0;
    std::optional<FileTime> created;  // absent where the file system records no birth time
    FileTime last_write;
};

struct FileSnapshot {
    std::optional<FileMetadata> metadata;
    std::optional<std::string> sha256;
};

// Metadata with links followed; nothing when it cannot be read.
std::optional<FileMetadata> read_metadata(const std::filesystem::path& path);
// The SHA-256 of the whole file, hashed in fixed-size chunks; nothing when it is not a regular file or a read
// fails.
std::optional<std::string> file_sha256(const std::filesystem::path& path);
FileSnapshot take_snapshot(const std::filesystem::path& path);
// True when both snapshots have metadata and the size, the last-write time or (where both have one) the
// creation time differs.
bool source_modified(const FileSnapshot& before, const FileSnapshot& after);

// Leaves new elements uninitialised on resize, so a read buffer is not zero-filled before the file overwrites it.
template <typename T>
struct UninitialisedAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = UninitialisedAllocator<U>;
    };
    UninitialisedAllocator() = default;
    template <typename U>
    UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}
    template <typename U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

using InputBuffer = std::vector<std::uint8_t, UninitialisedAllocator<std::uint8_t>>;

// Reads a regular file from the start until end of file or until cap + 1 bytes are held. Opening never blocks
// (a FIFO swapped in is refused, not waited on).
std::expected<InputBuffer, EngineError> read_capped(const std::filesystem::path& path,
                                                                  std::uint64_t cap);

// The report path with its extension replaced by "partial-<pid>" (or ".partial-<pid>" appended without one).
std::filesystem::path temporary_report_path(const std::filesystem::path& report);

// The report entry of one file from what recover_file returned.
FileReport make_entry(const std::filesystem::path& source, const std::expected<FileOutcome, EngineError>& result,
                      const FileSnapshot& before, const FileSnapshot& after);

// Seconds since 1970-01-01 UTC, truncated; 0 for an earlier clock.
std::uint64_t unix_seconds_now();


}  // namespace tw::run_detail
