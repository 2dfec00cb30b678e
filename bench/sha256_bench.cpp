// bench-module: sha256
// SHA-256 throughput, ours (both compression paths) against OpenSSL's, on one large buffer.

#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "sha256/sha256.h"
#include "bench_timing.h"

namespace {

// Every digest covers the same 256 MiB buffer, and each contender keeps its best of 7 rounds.
constexpr std::size_t buffer_size = 256u << 20;
constexpr int repeats = 7;

// Digests data with OpenSSL in one call and writes each digest byte as two lowercase hex digits.
// The result, 64 characters for SHA-256, compares directly with tw::sha256_hex.
std::string openssl_digest_hex(const std::vector<std::uint8_t>& data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(data.data(), data.size(), digest, &size, EVP_sha256(), nullptr);
    std::string text;
    char pair[3];
    for (unsigned int i = 0; i < size; ++i) {
        std::snprintf(pair, sizeof pair, "%02x", digest[i]);
        text += pair;
    }
    return text;
}

}  // namespace

int main() {
    // Fills the buffer with a linear congruential sequence, keeping the top byte of each 32-bit
    // state because the low bits of such a generator repeat with short periods. The content is the
    // same on every run.
    std::vector<std::uint8_t> data(buffer_size);
    std::uint32_t x = 1;
    for (auto& byte : data) {
        x = x * 1664525u + 1013904223u;
        byte = static_cast<std::uint8_t>(x >> 24);
    }

    // The reference digest is computed once, outside timing; the timed OpenSSL calls discard their
    // results.
    const std::string reference = openssl_digest_hex(data);
    std::string ours_auto, ours_portable;
    // The contenders take turns within each round, so a drift of the clock speed hits them alike; each keeps
    // its best time, the run least disturbed by the system.
    double openssl = 1e9, automatic = 1e9, chunked = 1e9, portable = 1e9;
    for (int round = 0; round < repeats; ++round) {
        openssl = std::min(openssl, time_once([&] { (void)openssl_digest_hex(data); }));
        automatic = std::min(automatic, time_once([&] { ours_auto = tw::sha256_hex(data); }));
        // Incremental hashing through a 1 MiB window, as a file would be read.
        chunked = std::min(chunked, time_once([&] {
            tw::Sha256 hasher;
            // The last chunk takes whatever remains. Here 256 MiB splits into exactly 256 full 1
            // MiB windows. This digest is not compared with the reference.
            for (std::size_t offset = 0; offset < data.size(); offset += 1u << 20) {
                hasher.update(tw::Bytes(data.data() + offset, std::min<std::size_t>(1u << 20, data.size() - offset)));
            }
            (void)hasher.finish();
        }));
        // Forces the portable engine, so its line appears even on a processor where the automatic
        // choice would use the SHA extensions.
        portable = std::min(portable,
                            time_once([&] { ours_portable = tw::sha256_hex(data, tw::Sha256Engine::Portable); }));
    }
    // Turns each best time into throughput in place. For example, 268,435,456 bytes in 0.2 s is
    // about 1342.2 MB/s.
    const auto mb_per_s = [&](double seconds) { return static_cast<double>(data.size()) / seconds / 1e6; };
    openssl = mb_per_s(openssl);
    automatic = mb_per_s(automatic);
    chunked = mb_per_s(chunked);
    portable = mb_per_s(portable);

    // A mismatch from either the automatic or the portable engine exits with 1 before any
    // throughput is printed.
    if (ours_auto != reference || ours_portable != reference) {
        std::printf("sha256: DIGEST MISMATCH with OpenSSL\n");
        return 1;
    }
    // The automatic line is labelled by the path it could take on this processor.
    const char* fast_name = tw::sha256_cpu_extensions_available() ? "SHA extensions" : "portable (no SHA extensions)";
    std::printf("sha256 %zu MiB buffer, best of %d\n", buffer_size >> 20, repeats);
    std::printf("  OpenSSL                  %8.1f MB/s\n", openssl);
    std::printf("  ours, %-18s %8.1f MB/s  ratio ours/OpenSSL %.3f\n", fast_name, automatic, automatic / openssl);
    std::printf("  ours, 1 MiB chunks       %8.1f MB/s  ratio ours/OpenSSL %.3f\n", chunked, chunked / openssl);
    std::printf("  ours, portable           %8.1f MB/s  ratio ours/OpenSSL %.3f\n", portable, portable / openssl);
    return 0;
}
