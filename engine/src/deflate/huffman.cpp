// Length-limited Huffman code lengths and canonical code assignment (RFC 1951 section 3.2.2).

#include <algorithm>
#include <array>
#include <utility>

#include "deflate/deflate_internal.h"

namespace tw::deflate_detail {

namespace {

// The largest alphabet coded: the literal/length symbols.
constexpr std::size_t kMaxSymbols = 286;

// Huffman code lengths without a limit, written into lengths (all 0 on entry). Ties go to the lower node number,
// so the tree, and with it the output, is the same on every platform.
//
// The smallest node is always at the front of one of two queues: the leaves sorted by (frequency, node number),
// and the inner nodes in the order they are made, which is also by weight (each is the sum of the two smallest
// nodes left, never less than the one made before) and by node number. Between equal weights the leaf wins, as
// every leaf is numbered below every inner node. So the fronts pick exactly the nodes a heap ordered by weight,
// then node number, would pop, without a heap or any allocation.
void tree_depths(std::span<const std::uint32_t> frequencies, std::span<std::uint8_t> lengths) {
    std::array<std::uint32_t, kMaxSymbols> leaves;  // leaf k is symbol leaves[k]
    std::uint32_t leaf_count = 0;
    for (std::uint32_t s = 0; s < frequencies.size(); ++s) {
        if (frequencies[s] != 0) {
            leaves[leaf_count++] = s;
        }
    }
    if (leaf_count == 0) {
        // Decoders expect a complete code, so an unused alphabet still gets two one-bit codes.
        for (std::size_t s = 0; s < std::min<std::size_t>(2, lengths.size()); ++s) {
            lengths[s] = 1;
        }
        return;
    }
    if (leaf_count == 1) {
        lengths[leaves[0]] = 1;
        const auto partner = std::find(lengths.begin(), lengths.end(), std::uint8_t{0});
        if (partner != lengths.end()) {
            *partner = 1;
        }
        return;
    }

    // Queue order of the leaves: node numbers sorted by (frequency, node number).
    std::array<std::uint32_t, kMaxSymbols> order;
    for (std::uint32_t k = 0; k < leaf_count; ++k) {
        order[k] = k;
    }
    std::sort(order.begin(), order.begin() + leaf_count, [&](std::uint32_t a, std::uint32_t b) {
        const std::uint32_t fa = frequencies[leaves[a]];
        const std::uint32_t fb = frequencies[leaves[b]];
        return fa != fb ? fa < fb : a < b;
    });
    // Nodes 0 to leaf_count - 1 are the leaves, the inner nodes follow in the order they are made.
    std::array<std::uint64_t, 2 * kMaxSymbols> weight;
    std::array<std::uint32_t, 2 * kMaxSymbols> parent;
    for (std::uint32_t k = 0; k < leaf_count; ++k) {
        weight[k] = frequencies[leaves[k]];
    }
    std::uint32_t next_leaf = 0;        // position in order
    std::uint32_t next_inner = leaf_count;  // node number
    std::uint32_t made = leaf_count;        // node number of the next inner node
    const auto take_smallest = [&] {
        if (next_leaf < leaf_count && (next_inner == made || weight[order[next_leaf]] <= weight[next_inner])) {
            return order[next_leaf++];
        }
        return next_inner++;
    };
    while (made < 2 * leaf_count - 1) {
        const std::uint32_t a = take_smallest();
        const std::uint32_t b = take_smallest();
        parent[a] = made;
        parent[b] = made;
        weight[made] = weight[a] + weight[b];
        ++made;
    }
    // Every node's parent is made after it and so has a higher number: depths follow in one downward sweep.
    const std::uint32_t root = made - 1;
    std::array<std::uint32_t, 2 * kMaxSymbols> depth;
    depth[root] = 0;
    for (std::uint32_t node = root; node-- > 0;) {
        depth[node] = depth[parent[node]] + 1;
    }
    for (std::uint32_t k = 0; k < leaf_count; ++k) {
        lengths[leaves[k]] = static_cast<std::uint8_t>(std::min<std::uint32_t>(depth[k], 255));
    }
}

}  // namespace

std::vector<std::uint8_t> build_code_lengths(std::span<const std::uint32_t> frequencies, unsigned limit) {
    std::array<std::uint32_t, kMaxSymbols> work;
    const std::size_t n = std::min(frequencies.size(), kMaxSymbols);
    std::copy_n(frequencies.begin(), n, work.begin());
    std::vector<std::uint8_t> lengths(frequencies.size(), 0);
    for (;;) {
        tree_depths(std::span<const std::uint32_t>(work.data(), n), lengths);
        if (std::all_of(lengths.begin(), lengths.end(), [limit](std::uint8_t l) { return l <= limit; })) {
            return lengths;
        }
        // Halving flattens the distribution; once every frequency is 1 the tree is balanced, so this ends.
        for (std::size_t s = 0; s < n; ++s) {
            if (work[s] != 0) {
                work[s] = std::max<std::uint32_t>(work[s] / 2, 1);
            }
        }
        std::fill(lengths.begin(), lengths.end(), std::uint8_t{0});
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
