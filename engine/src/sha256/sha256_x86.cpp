// The block compression on the x86 SHA extensions. Only the functions here are compiled for those
// instructions, so the rest of the program still runs on processors without them; Sha256 calls in here only
// after cpu_has_sha_extensions() has said yes.

#include "sha256/sha256_blocks.h"

#if defined(__x86_64__) || defined(__i386__)

#include <cpuid.h>
#include <immintrin.h>

#include <utility>

#define TW_SHA_TARGET __attribute__((target("sha,sse4.1")))

namespace tw::sha256_detail {

namespace {

// The state lives in two registers in the order the round instruction wants: ABEF and CDGH (high lane first).
// Each group of four rounds adds the round constants to four schedule words; sha256rnds2 takes two rounds
// from the low half of that sum, and the high half is moved down for the next two.
//
// The schedule words are kept four to a register in a ring of four registers, w[q % 4] holding words 4q..4q+3.
// Group q finishes the words of group q + 1 (sha256msg2 over the partial sum that sha256msg1 began two groups
// earlier, plus the W[t-7] words taken across two registers with alignr), and starts the sha256msg1 part
// for group q + 3.
template <int Q>
TW_SHA_TARGET inline __attribute__((always_inline)) void round_group(__m128i& abef, __m128i& cdgh,
                                                                      __m128i (&w)[4]) {
    const __m128i k = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&round_constants[4 * Q]));
    __m128i msg = _mm_add_epi32(w[Q % 4], k);
    cdgh = _mm_sha256rnds2_epu32(cdgh, abef, msg);
    if constexpr (Q >= 3 && Q <= 14) {
        const __m128i w_minus_7 = _mm_alignr_epi8(w[Q % 4], w[(Q + 3) % 4], 4);
        w[(Q + 1) % 4] = _mm_sha256msg2_epu32(_mm_add_epi32(w[(Q + 1) % 4], w_minus_7), w[Q % 4]);
    }
    msg = _mm_shuffle_epi32(msg, 0x0e);
    abef = _mm_sha256rnds2_epu32(abef, cdgh, msg);
    if constexpr (Q >= 1 && Q <= 12) {
        w[(Q + 3) % 4] = _mm_sha256msg1_epu32(w[(Q + 3) % 4], w[Q % 4]);
    }
}

template <int... Q>
TW_SHA_TARGET inline __attribute__((always_inline)) void all_rounds(__m128i& abef, __m128i& cdgh, __m128i (&w)[4],
                                                                     std::integer_sequence<int, Q...>) {
    (round_group<Q>(abef, cdgh, w), ...);
}

}  // namespace

TW_SHA_TARGET void compress_sha_ni(std::uint32_t* state, const std::uint8_t* blocks, std::size_t count) {
    // Byte order within each 32-bit word is reversed: the message words are big-endian.
    const __m128i byte_swap = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);

    const __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state));
    const __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4));
    const __m128i cdab = _mm_shuffle_epi32(dcba, 0xb1);
    const __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1b);
    __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
    __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xf0);

    for (std::size_t block = 0; block < count; ++block) {
        const auto* in = reinterpret_cast<const __m128i*>(blocks + 64 * block);
        const __m128i abef_before = abef;
        const __m128i cdgh_before = cdgh;
        __m128i w[4] = {
            _mm_shuffle_epi8(_mm_loadu_si128(in + 0), byte_swap),
            _mm_shuffle_epi8(_mm_loadu_si128(in + 1), byte_swap),
            _mm_shuffle_epi8(_mm_loadu_si128(in + 2), byte_swap),
            _mm_shuffle_epi8(_mm_loadu_si128(in + 3), byte_swap),
        };
        all_rounds(abef, cdgh, w, std::make_integer_sequence<int, 16>{});
        abef = _mm_add_epi32(abef, abef_before);
        cdgh = _mm_add_epi32(cdgh, cdgh_before);
    }

    const __m128i feba = _mm_shuffle_epi32(abef, 0x1b);
    const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xb1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_blend_epi16(feba, dchg, 0xf0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), _mm_alignr_epi8(dchg, feba, 8));
}

bool cpu_has_sha_extensions() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) {
        return false;
    }
    const bool sse4_1 = (ecx & bit_SSE4_1) != 0;
    if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) {
        return false;
    }
    const bool sha = (ebx & bit_SHA) != 0;
    return sse4_1 && sha;
}

}  // namespace tw::sha256_detail

#else

namespace tw::sha256_detail {

// Never chosen: cpu_has_sha_extensions() is false here. Kept so that the dispatch compiles everywhere.
void compress_sha_ni(std::uint32_t* state, const std::uint8_t* blocks, std::size_t count) {
    compress_portable(state, blocks, count);
}

bool cpu_has_sha_extensions() { return false; }

}  // namespace tw::sha256_detail

#endif
