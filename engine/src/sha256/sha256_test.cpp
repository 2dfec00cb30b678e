#include "sha256/sha256.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tw {
namespace {

std::string openssl_sha256_hex(Bytes data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EXPECT_EQ(EVP_Digest(data.data(), data.size(), digest, &size, EVP_sha256(), nullptr), 1);
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < size; ++i) {
        text += digits[digest[i] >> 4];
        text += digits[digest[i] & 0x0f];
    }
    return text;
}

Bytes as_bytes(std::string_view text) { return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}; }

// Bytes that vary within and across blocks, so that a word read in the wrong order or a block skipped shows.
std::vector<std::uint8_t> patterned(std::size_t size) {
    std::vector<std::uint8_t> data(size);
    std::uint32_t x = 0x12345678;
    for (auto& byte : data) {
        x = x * 1664525u + 1013904223u;
        byte = static_cast<std::uint8_t>(x >> 24);
    }
    return data;
}

bool is_lowercase_hex(const std::string& text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Every test runs on both compression paths. Automatic is the SHA-extension path on processors that have it;
// elsewhere it would only repeat the portable run, so it is skipped.
class Sha256Paths : public testing::TestWithParam<Sha256Engine> {
protected:
    void SetUp() override {
        if (GetParam() == Sha256Engine::Automatic && !sha256_cpu_extensions_available()) {
            GTEST_SKIP() << "this processor has no SHA extensions";
        }
    }
    Sha256Engine engine() const { return GetParam(); }
};

INSTANTIATE_TEST_SUITE_P(Engines, Sha256Paths, testing::Values(Sha256Engine::Automatic, Sha256Engine::Portable),
                         [](const testing::TestParamInfo<Sha256Engine>& info) {
                             return info.param == Sha256Engine::Automatic ? "CpuExtensions" : "Portable";
                         });

TEST_P(Sha256Paths, ChoosesTheRequestedPath) {
    EXPECT_EQ(Sha256(engine()).uses_cpu_extensions(), engine() == Sha256Engine::Automatic);
}

TEST_P(Sha256Paths, StandardExamples) {
    struct Case {
        std::string_view input;
        std::string_view digest;
    };
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        // 56 bytes: the length no longer fits after the 0x80, so the padding takes a second block.
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrst"
         "nopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sha256_hex(as_bytes(c.input), engine()), c.digest) << "input of " << c.input.size() << " bytes";
    }
}

TEST_P(Sha256Paths, MillionAs) {
    const std::string input(1'000'000, 'a');
    EXPECT_EQ(sha256_hex(as_bytes(input), engine()),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

// Every length up to 300 crosses the padding borders (55, 56, 63, 64 and their multiples) several times.
TEST_P(Sha256Paths, EveryShortLengthMatchesOpenSsl) {
    const std::vector<std::uint8_t> data = patterned(300);
    for (std::size_t size = 0; size <= data.size(); ++size) {
        const Bytes input(data.data(), size);
        const std::string ours = sha256_hex(input, engine());
        ASSERT_EQ(ours, openssl_sha256_hex(input)) << "length " << size;
        ASSERT_EQ(ours.size(), 64u);
        ASSERT_TRUE(is_lowercase_hex(ours)) << ours;
    }
}

TEST_P(Sha256Paths, PaddingBordersMatchOpenSsl) {
    const std::vector<std::uint8_t> data = patterned(64);
    for (std::size_t size : {55u, 56u, 63u, 64u}) {
        const Bytes input(data.data(), size);
        EXPECT_EQ(sha256_hex(input, engine()), openssl_sha256_hex(input)) << "length " << size;
    }
}

TEST_P(Sha256Paths, LargeBufferMatchesOpenSsl) {
    // Not a multiple of 64, so the whole-block run ends in a tail.
    const std::vector<std::uint8_t> data = patterned((8u << 20) + 37);
    EXPECT_EQ(sha256_hex(data, engine()), openssl_sha256_hex(data));
}

// Chunk boundaries must not change the digest: chunks that fill the pending block exactly, leave it partly
// filled, span several blocks from a partly filled start, or are empty.
TEST_P(Sha256Paths, IncrementalChunksMatchOneShot) {
    const std::vector<std::uint8_t> data = patterned(100'003);
    const std::string expected = openssl_sha256_hex(data);
    const std::vector<std::vector<std::size_t>> patterns = {
        {1}, {3}, {7}, {55}, {56}, {63}, {64}, {65}, {127}, {129}, {4099}, {0, 1, 0, 200, 13, 64, 0, 191, 5},
    };
    for (const auto& pattern : patterns) {
        Sha256 hasher(engine());
        std::size_t offset = 0;
        for (std::size_t i = 0; offset < data.size(); ++i) {
            const std::size_t size = std::min(pattern[i % pattern.size()], data.size() - offset);
            hasher.update(Bytes(data.data() + offset, size));
            offset += size;
        }
        EXPECT_EQ(hasher.finish_hex(), expected) << "chunk pattern starting with " << pattern.front();
    }
}

TEST_P(Sha256Paths, FinishStartsAfresh) {
    Sha256 hasher(engine());
    hasher.update(as_bytes("some earlier input"));
    (void)hasher.finish();
    hasher.update(as_bytes("abc"));
    EXPECT_EQ(hasher.finish_hex(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(hasher.finish_hex(), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(Sha256, FinishGivesTheDigestBytesInOrder) {
    Sha256 hasher;
    hasher.update(as_bytes("abc"));
    const std::array<std::uint8_t, 32> digest = hasher.finish();
    EXPECT_EQ(digest.front(), 0xba);
    EXPECT_EQ(digest[1], 0x78);
    EXPECT_EQ(digest.back(), 0xad);
}

TEST(Sha256, OneShotDefaultMatchesBothPaths) {
    const std::vector<std::uint8_t> data = patterned(1000);
    const std::string expected = openssl_sha256_hex(data);
    EXPECT_EQ(sha256_hex(data), expected);
    EXPECT_EQ(sha256_hex(data, Sha256Engine::Portable), expected);
}

}  // namespace
}  // namespace tw
