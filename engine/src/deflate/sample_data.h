#pragma once
// Synthetic inputs shared by the encoder's tests and its benchmark: deterministic, so sizes compare across runs.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace tw::deflate_samples {

// splitmix64: a small generator whose sequence is the same everywhere.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>(next() % n); }

private:
    std::uint64_t state_;
};

inline std::vector<std::uint8_t> random_bytes(std::size_t size, std::uint64_t seed) {
    Random rng(seed);
    std::vector<std::uint8_t> out(size);
    for (auto& b : out) {
        b = static_cast<std::uint8_t>(rng.next() >> 56);
    }
    return out;
}

// A short input of fewer than max_size bytes over an alphabet of 1 to 256 letters (wide) or of 1 to 6: between
// them they give stored and compressed streams of every small shape.
inline std::vector<std::uint8_t> small_input(Random& rng, std::uint32_t max_size, bool wide) {
    const std::size_t size = rng.below(max_size);
    const std::uint32_t alphabet = 1 + rng.below(wide ? 256 : 6);
    std::vector<std::uint8_t> out(size);
    for (auto& b : out) {
        b = static_cast<std::uint8_t>(rng.below(alphabet));
    }
    return out;
}

// Random bytes over a small alphabet: every hash chain is long, so the candidate limit and the order in which
// candidates are met decide the matches.
inline std::vector<std::uint8_t> small_alphabet(std::size_t size, std::uint32_t letters, std::uint64_t seed) {
    Random rng(seed);
    std::vector<std::uint8_t> out(size);
    for (auto& b : out) {
        b = static_cast<std::uint8_t>('a' + rng.below(letters));
    }
    return out;
}

// Runs of one byte with random lengths up to 700, so that matches reach the 258-byte cap and stop short of it.
inline std::vector<std::uint8_t> mixed_runs(std::size_t size, std::uint64_t seed) {
    Random rng(seed);
    std::vector<std::uint8_t> out;
    while (out.size() < size) {
        const std::size_t run = 1 + rng.below(700);
        const auto value = static_cast<std::uint8_t>(rng.below(4) * 60);
        out.insert(out.end(), run, value);
    }
    out.resize(size);
    return out;
}

// Prose-like text: words drawn with a skewed (roughly Zipf) distribution, sentences and paragraphs.
inline std::vector<std::uint8_t> text_like(std::size_t size, std::uint64_t seed) {
    static constexpr std::array<std::string_view, 64> kWords = {
        "the",      "of",        "and",     "to",       "in",       "a",         "is",       "that",
        "for",      "it",        "as",      "was",      "with",     "be",        "by",       "on",
        "not",      "he",        "this",    "are",      "or",       "his",       "from",     "at",
        "which",    "but",       "have",    "an",       "had",      "they",      "you",      "were",
        "their",    "one",       "all",     "we",       "can",      "her",       "has",      "there",
        "been",     "if",        "more",    "when",     "will",     "would",     "who",      "so",
        "publisher", "document", "page",    "picture",  "frame",    "text",      "layout",   "recovery",
        "festival", "community", "evening", "children", "tickets",  "available", "garden",   "library"};
    Random rng(seed);
    std::vector<std::uint8_t> out;
    out.reserve(size + 16);
    bool sentence_start = true;
    while (out.size() < size) {
        // Squaring a uniform draw favours the front of the list, as word frequencies do.
        const std::uint32_t u = rng.below(1u << 16);
        const std::size_t index = (static_cast<std::uint64_t>(u) * u * kWords.size()) >> 32;
        const std::string_view word = kWords[index];
        for (std::size_t i = 0; i < word.size(); ++i) {
            char c = word[i];
            if (i == 0 && sentence_start) {
                c = static_cast<char>(c - 'a' + 'A');
            }
            out.push_back(static_cast<std::uint8_t>(c));
        }
        sentence_start = false;
        const std::uint32_t r = rng.below(100);
        if (r < 6) {
            out.push_back('.');
            sentence_start = true;
            if (rng.below(5) == 0) {
                out.push_back('\n');
                out.push_back('\n');
                continue;
            }
        } else if (r < 10) {
            out.push_back(',');
        }
        out.push_back(' ');
    }
    out.resize(size);
    return out;
}

// The colour plane of a picture, RGB rows: soft gradients, flat shapes with hard edges and a little sensor noise.
inline std::vector<std::uint8_t> picture_like(std::uint32_t width, std::uint32_t height, std::uint64_t seed) {
    Random rng(seed);
    struct Disc {
        int cx, cy, r;
        std::uint8_t rgb[3];
    };
    std::vector<Disc> discs;
    for (int i = 0; i < 12; ++i) {
        discs.push_back({static_cast<int>(rng.below(width)), static_cast<int>(rng.below(height)),
                         static_cast<int>(8 + rng.below(width / 6 + 1)),
                         {static_cast<std::uint8_t>(rng.below(256)), static_cast<std::uint8_t>(rng.below(256)),
                          static_cast<std::uint8_t>(rng.below(256))}});
    }
    std::vector<std::uint8_t> out;
    out.reserve(std::size_t{width} * height * 3);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            int rgb[3] = {static_cast<int>(40 + 160 * x / width), static_cast<int>(60 + 120 * y / height),
                          static_cast<int>(200 - 100 * (x + y) / (width + height))};
            bool flat = false;
            for (const Disc& d : discs) {
                const int dx = static_cast<int>(x) - d.cx;
                const int dy = static_cast<int>(y) - d.cy;
                if (dx * dx + dy * dy <= d.r * d.r) {
                    for (int c = 0; c < 3; ++c) {
                        rgb[c] = d.rgb[c];
                    }
                    flat = true;
                }
            }
            const std::uint64_t noise = rng.next();
            for (int c = 0; c < 3; ++c) {
                // Gradients carry noise as photographs do; the drawn shapes stay clean as artwork does.
                const int n = flat ? 0 : static_cast<int>((noise >> (8 * c)) % 5) - 2;
                const int v = rgb[c] + n;
                out.push_back(static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v));
            }
        }
    }
    return out;
}

// A sequence over k letters in which every 3-byte string occurs once, so no match can be found, while each letter
// needs only about log2(k) bits: compressible by Huffman coding alone, and one token per byte.
inline std::vector<std::uint8_t> de_bruijn_3(int k) {
    constexpr int n = 3;
    std::vector<std::uint8_t> out;
    std::vector<int> a(static_cast<std::size_t>(k * n), 0);
    auto db = [&](auto&& self, int t, int p) -> void {
        if (t > n) {
            if (n % p == 0) {
                for (int j = 1; j <= p; ++j) {
                    out.push_back(static_cast<std::uint8_t>('A' + a[j]));
                }
            }
            return;
        }
        a[t] = a[t - p];
        self(self, t + 1, p);
        for (int j = a[t - p] + 1; j < k; ++j) {
            a[t] = j;
            self(self, t + 1, t);
        }
    };
    db(db, 1, 1);
    return out;
}

// PNG row filters (none, sub, up, average, paeth) over a plane of rows of row_bytes bytes with bpp bytes per pixel,
// each output row led by its filter byte, as the pixels of a PNG picture are stored before compression. Row r uses
// filter r % 5, or filter fixed_filter for every row when that is 0 to 4.
inline std::vector<std::uint8_t> png_filtered(const std::vector<std::uint8_t>& plane, std::size_t row_bytes,
                                              std::size_t bpp, int fixed_filter = -1) {
    std::vector<std::uint8_t> out;
    const std::size_t rows = row_bytes == 0 ? 0 : plane.size() / row_bytes;
    out.reserve(rows * (row_bytes + 1));
    for (std::size_t r = 0; r < rows; ++r) {
        const int filter = fixed_filter >= 0 ? fixed_filter : static_cast<int>(r % 5);
        out.push_back(static_cast<std::uint8_t>(filter));
        const std::uint8_t* row = plane.data() + r * row_bytes;
        const std::uint8_t* above = r > 0 ? row - row_bytes : nullptr;
        for (std::size_t i = 0; i < row_bytes; ++i) {
            const int a = i >= bpp ? row[i - bpp] : 0;
            const int b = above != nullptr ? above[i] : 0;
            const int c = above != nullptr && i >= bpp ? above[i - bpp] : 0;
            int predictor = 0;
            switch (filter) {
                case 1: predictor = a; break;
                case 2: predictor = b; break;
                case 3: predictor = (a + b) / 2; break;
                case 4: {
                    const int p = a + b - c;
                    const int pa = std::abs(p - a);
                    const int pb = std::abs(p - b);
                    const int pc = std::abs(p - c);
                    predictor = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
                    break;
                }
                default: break;
            }
            out.push_back(static_cast<std::uint8_t>(row[i] - predictor));
        }
    }
    return out;
}

// The alpha plane of a picture: opaque and clear areas with soft edges between them, one byte per pixel.
inline std::vector<std::uint8_t> alpha_like(std::uint32_t width, std::uint32_t height, std::uint64_t seed) {
    Random rng(seed);
    const int cx = static_cast<int>(width / 2 + rng.below(width / 4 + 1));
    const int cy = static_cast<int>(height / 2 + rng.below(height / 4 + 1));
    const int r = static_cast<int>(std::min(width, height) / 3 + 1);
    std::vector<std::uint8_t> out;
    out.reserve(std::size_t{width} * height);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const int dx = static_cast<int>(x) - cx;
            const int dy = static_cast<int>(y) - cy;
            const int d = dx * dx + dy * dy - r * r;
            const int v = d <= -8 * r ? 255 : d >= 8 * r ? 0 : 127 - d * 127 / (8 * r);
            out.push_back(static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v));
        }
    }
    return out;
}

}  // namespace tw::deflate_samples
