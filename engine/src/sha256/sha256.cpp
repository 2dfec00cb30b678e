#include "sha256/sha256.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "sha256/sha256_blocks.h"

namespace tw {

namespace {

using sha256_detail::round_constants;

// FIPS 180-4, 5.3.3: the first 32 bits of the fractional parts of the square roots of the first eight primes.
constexpr std::array<std::uint32_t, 8> initial_state = {
    0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19,
};

constexpr std::size_t block_size = 64;
// The padding ends with the message length in bits as a big-endian 64-bit number.
constexpr std::size_t length_field_size = 8;

constexpr char hex_digits[] = "0123456789abcdef";

std::uint32_t load_be32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           std::uint32_t{p[3]};
}

void store_be32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}

using BlockFunction = void (*)(std::uint32_t*, const std::uint8_t*, std::size_t);

BlockFunction choose_compress(Sha256Engine engine) {
    if (engine == Sha256Engine::Automatic && sha256_cpu_extensions_available()) {
        return sha256_detail::compress_sha_ni;
    }
    return sha256_detail::compress_portable;
}

}  // namespace

namespace sha256_detail {

// FIPS 180-4, 6.2.2. The message schedule is kept as a rolling window of sixteen words, computed as the rounds
// need them, so a block costs no more than 64 bytes of schedule.
void compress_portable(std::uint32_t* state, const std::uint8_t* blocks, std::size_t count) {
    for (std::size_t block = 0; block < count; ++block) {
        const std::uint8_t* in = blocks + block * block_size;
        std::uint32_t w[16];
        for (int t = 0; t < 16; ++t) {
            w[t] = load_be32(in + 4 * t);
        }
        std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
        std::uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
        for (int t = 0; t < 64; ++t) {
            std::uint32_t wt;
            if (t < 16) {
                wt = w[t];
            } else {
                const std::uint32_t w15 = w[(t - 15) & 15];
                const std::uint32_t w2 = w[(t - 2) & 15];
                const std::uint32_t s0 = std::rotr(w15, 7) ^ std::rotr(w15, 18) ^ (w15 >> 3);
                const std::uint32_t s1 = std::rotr(w2, 17) ^ std::rotr(w2, 19) ^ (w2 >> 10);
                wt = w[t & 15] = w[t & 15] + s0 + w[(t - 7) & 15] + s1;
            }
            const std::uint32_t big_s1 = std::rotr(e, 6) ^ std::rotr(e, 11) ^ std::rotr(e, 25);
            const std::uint32_t ch = (e & f) ^ (~e & g);
            const std::uint32_t t1 = h + big_s1 + ch + round_constants[t] + wt;
            const std::uint32_t big_s0 = std::rotr(a, 2) ^ std::rotr(a, 13) ^ std::rotr(a, 22);
            const std::uint32_t maj = (a & b) ^ (a & c) ^ (b & c);
            const std::uint32_t t2 = big_s0 + maj;
            h = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
        state[5] += f;
        state[6] += g;
        state[7] += h;
    }
}

}  // namespace sha256_detail

bool sha256_cpu_extensions_available() {
    static const bool available = sha256_detail::cpu_has_sha_extensions();
    return available;
}

Sha256::Sha256() : Sha256(Sha256Engine::Automatic) {}

Sha256::Sha256(Sha256Engine engine) : compress_(choose_compress(engine)) { reset(); }

bool Sha256::uses_cpu_extensions() const { return compress_ != sha256_detail::compress_portable; }

void Sha256::reset() {
    state_ = initial_state;
    pending_size_ = 0;
    total_size_ = 0;
}

void Sha256::update(Bytes data) {
    if (data.empty()) {
        return;  // an empty view may carry a null pointer, which memcpy must not see
    }
    total_size_ += data.size();
    const std::uint8_t* in = data.data();
    std::size_t left = data.size();
    if (pending_size_ > 0) {
        const std::size_t take = std::min(left, block_size - pending_size_);
        std::memcpy(pending_.data() + pending_size_, in, take);
        pending_size_ += take;
        in += take;
        left -= take;
        if (pending_size_ < block_size) {
            return;
        }
        compress_(state_.data(), pending_.data(), 1);
        pending_size_ = 0;
    }
    // Whole blocks are compressed straight from the caller's buffer; only a short tail is kept.
    const std::size_t whole = left / block_size;
    if (whole > 0) {
        compress_(state_.data(), in, whole);
        in += whole * block_size;
        left -= whole * block_size;
    }
    if (left > 0) {
        std::memcpy(pending_.data(), in, left);
        pending_size_ = left;
    }
}

// FIPS 180-4, 5.1.1: the byte 0x80, zeros up to 56 modulo 64, then the length in bits. The padding is built in
// the pending block (and one more block when the tail leaves no room for the length), never in a copy of the input.
std::array<std::uint8_t, 32> Sha256::finish() {
    const std::uint64_t bit_length = total_size_ << 3;
    pending_[pending_size_++] = 0x80;
    if (pending_size_ > block_size - length_field_size) {
        std::fill(pending_.begin() + static_cast<std::ptrdiff_t>(pending_size_), pending_.end(), std::uint8_t{0});
        compress_(state_.data(), pending_.data(), 1);
        pending_size_ = 0;
    }
    std::fill(pending_.begin() + static_cast<std::ptrdiff_t>(pending_size_),
              pending_.end() - static_cast<std::ptrdiff_t>(length_field_size), std::uint8_t{0});
    store_be32(pending_.data() + 56, static_cast<std::uint32_t>(bit_length >> 32));
    store_be32(pending_.data() + 60, static_cast<std::uint32_t>(bit_length));
    compress_(state_.data(), pending_.data(), 1);

    std::array<std::uint8_t, 32> digest{};
    for (std::size_t i = 0; i < state_.size(); ++i) {
        store_be32(digest.data() + 4 * i, state_[i]);
    }
    reset();
    return digest;
}

std::string Sha256::finish_hex() {
    const std::array<std::uint8_t, 32> digest = finish();
    std::string text(digest.size() * 2, '0');
    for (std::size_t i = 0; i < digest.size(); ++i) {
        text[2 * i] = hex_digits[digest[i] >> 4];
        text[2 * i + 1] = hex_digits[digest[i] & 0x0f];
    }
    return text;
}

std::string sha256_hex(Bytes data) { return sha256_hex(data, Sha256Engine::Automatic); }

std::string sha256_hex(Bytes data, Sha256Engine engine) {
    Sha256 hasher(engine);
    hasher.update(data);
    return hasher.finish_hex();
}

}  // namespace tw
