#pragma once
// SHA-256 (FIPS 180-4) digests as lowercase hex.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "common/byte_reader.h"

namespace tw {

// Which compression code a hasher runs. Automatic takes the processor's SHA extensions when it has them and the
// portable code otherwise; Portable always runs the portable code (tests use it to check both paths).
enum class Sha256Engine { Automatic, Portable };

// True when this processor has the SHA extensions, so that Automatic runs them. Probed once and cached.
bool sha256_cpu_extensions_available();

// The digest of data as 64 lowercase hexadecimal characters. Cannot fail.
std::string sha256_hex(Bytes data);
std::string sha256_hex(Bytes data, Sha256Engine engine);

// The digest of a regular file's bytes, read from the start to the end of file in chunks of chunk_size bytes
// (more than zero) through one buffer, so a file of any size costs the same memory. Opening never waits: a FIFO
// put in the file's place is refused, not waited on. Nothing when the path is missing or names anything but a
// regular file (links are followed), or when it cannot be opened or a read fails.
std::optional<std::string> sha256_of_file(const std::filesystem::path& path, std::size_t chunk_size);

// Incremental hashing in fixed memory: feed any number of chunks, then finish once. Chunk boundaries do not
// change the digest, so a file of any size can be hashed through a small read buffer.
class Sha256 {
public:
    Sha256();
    explicit Sha256(Sha256Engine engine);

    void update(Bytes data);
    // The digest of everything fed since construction or the last finish; the hasher then starts afresh.
    std::array<std::uint8_t, 32> finish();
    std::string finish_hex();

    // True when this hasher runs the processor's SHA extensions.
    bool uses_cpu_extensions() const;

private:
    // Compresses whole 64-byte blocks into the eight state words; chosen once, at construction.
    using BlockFunction = void (*)(std::uint32_t* state, const std::uint8_t* blocks, std::size_t count);

    void reset();

    BlockFunction compress_;
    std::array<std::uint32_t, 8> state_{};
    std::array<std::uint8_t, 64> pending_{};  // the tail of the input that does not yet fill a block
    std::size_t pending_size_ = 0;
    std::uint64_t total_size_ = 0;  // bytes fed so far; the padding carries it in bits, modulo 2^64
};

}  // namespace tw
