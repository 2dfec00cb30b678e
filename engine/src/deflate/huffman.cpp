// Length-limited Huffman code lengths and canonical code assignment (RFC 1951 section 3.2.2).

#include <algorithm>
#include <array>
#include <functional>
#include <queue>
#include <utility>

#include "deflate/deflate_internal.h"

namespace tw::deflate_detail {

namespace {

// Huffman code lengths without a limit. Ties in the heap go to the lower node number, so the tree, and with it the
// output, is the same on every platform.
std::vector<std::uint8_t> tree_depths(std::span<const std::uint32_t> frequencies) {
    std::vector<std::uint8_t> lengths(frequencies.size(), 0);
    std::vector<std::uint32_t> leaves;
    for (std::uint32_t s = 0; s < frequencies.size(); ++s) {
        if (frequencies[s] != 0) {
            leaves.push_back(s);
        }
    }
    if (leaves.empty()) {
        // Decoders expect a complete code, so an unused alphabet still gets two one-bit codes.
        for (std::size_t s = 0; s < std::min<std::size_t>(2, lengths.size()); ++s) {
            lengths[s] = 1;
        }
        return lengths;
    }
    if (leaves.size() == 1) {
        lengths[leaves[0]] = 1;
        const auto partner = std::find(lengths.begin(), lengths.end(), std::uint8_t{0});
        if (partner != lengths.end()) {
            *partner = 1;
        }
        return lengths;
    }

    using Node = std::pair<std::uint64_t, std::uint32_t>;  // (weight, node number)
    std::priority_queue<Node, std::vector<Node>, std::greater<>> heap;
    const auto leaf_count = static_cast<std::uint32_t>(leaves.size());
    for (std::uint32_t k = 0; k < leaf_count; ++k) {
        heap.emplace(frequencies[leaves[k]], k);
    }
    // Every node's parent is made after it and so has a higher number: depths follow in one downward sweep.
    std::vector<std::uint32_t> parent(2 * leaf_count - 1, 0);
    std::uint32_t next = leaf_count;
    while (heap.size() > 1) {
        const Node a = heap.top();
        heap.pop();
        const Node b = heap.top();
        heap.pop();
        parent[a.second] = next;
        parent[b.second] = next;
        heap.emplace(a.first + b.first, next);
        ++next;
    }
    const std::uint32_t root = next - 1;
    std::vector<std::uint32_t> depth(parent.size(), 0);
    for (std::uint32_t node = root; node-- > 0;) {
        depth[node] = depth[parent[node]] + 1;
    }
    for (std::uint32_t k = 0; k < leaf_count; ++k) {
        lengths[leaves[k]] = static_cast<std::uint8_t>(std::min<std::uint32_t>(depth[k], 255));
    }
    return lengths;
}

}  // namespace

std::vector<std::uint8_t> build_code_lengths(std::span<const std::uint32_t> frequencies, unsigned limit) {
    std::vector<std::uint32_t> work(frequencies.begin(), frequencies.end());
    for (;;) {
        std::vector<std::uint8_t> lengths = tree_depths(work);
        if (std::all_of(lengths.begin(), lengths.end(), [limit](std::uint8_t l) { return l <= limit; })) {
            return lengths;
        }
        // Halving flattens the distribution; once every frequency is 1 the tree is balanced, so this ends.
        for (std::uint32_t& f : work) {
            if (f != 0) {
                f = std::max<std::uint32_t>(f / 2, 1);
            }
        }
    }
}

std::vector<std::uint16_t> assign_canonical_codes(std::span<const std::uint8_t> lengths) {
    std::array<std::uint32_t, 16> count{};
    for (std::uint8_t l : lengths) {
        if (l >= 1 && l <= 15) {
            ++count[l];
        }
    }
    std::array<std::uint32_t, 16> next_code{};
    std::uint32_t code = 0;
    for (unsigned bits = 2; bits <= 15; ++bits) {
        code = (code + count[bits - 1]) << 1;
        next_code[bits] = code;
    }
    std::vector<std::uint16_t> codes(lengths.size(), 0);
    for (std::size_t s = 0; s < lengths.size(); ++s) {
        const std::uint8_t l = lengths[s];
        if (l >= 1 && l <= 15) {
            codes[s] = static_cast<std::uint16_t>(next_code[l]++);
        }
    }
    return codes;
}

}  // namespace tw::deflate_detail
