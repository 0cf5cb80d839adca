/*
 * Turns a table's code counts and symbols into a binary tree of nodes linked by index, then walks
 * that tree for each pattern of the next kLookupBits bits to fill two flat tables. These answer
 * short codes, and small coefficients with their extra bits, in one step; a longer code goes on
 * from the tree node reached. The flat tables are filled only once the tree is complete, and a
 * failed build leaves no nodes, so defined() is false.
 */
#include "image/fwkImageJPGHuffman.h"

namespace jpeg {

int32_t HuffmanTable::addNode(int32_t parent)
{
    Node node;
    node.parent = parent;
    nodes_.push_back(node);
    return int32_t(nodes_.size() - 1);
}

bool HuffmanTable::build(const uint8_t* counts, const uint8_t* symbols)
{
    nodes_.clear();
    int32_t current = addNode(-1);
    int depth = 0;
    int next = 0;
    for (int length = 1; length <= 16; ++length) {
        for (int i = 0; i < counts[length - 1]; ++i) {
            while (depth < length) {
                if (nodes_[std::size_t(current)].zero >= 0) {
                    nodes_.clear();
                    return false;
                }
                // Added before the parent is indexed, since adding a node may move the whole
                // array.
                const int32_t child = addNode(current);
                nodes_[std::size_t(current)].zero = child;
                current = child;
                ++depth;
            }
            nodes_[std::size_t(current)].value = symbols[next++];
            // Climb to the nearest node whose bit-1 branch is still free and take it.
            do {
                current = nodes_[std::size_t(current)].parent;
                --depth;
                // Past the root no branch is free: two codes of length 1 end here at the second.
                if (current < 0) {
                    nodes_.clear();
                    return false;
                }
            } while (nodes_[std::size_t(current)].one >= 0);
            const int32_t child = addNode(current);
            nodes_[std::size_t(current)].one = child;
            current = child;
            ++depth;
        }
    }

    // What the next kLookupBits bits lead to when read from the root.
    for (uint32_t bits = 0; bits < lookup_.size(); ++bits) {
        Entry& entry = lookup_[bits];
        int32_t at = 0;
        int taken = 0;
        entry.kind = kSymbol;
        // Inner nodes get their zero branch first, so a node without one is a leaf. With a single
        // code of length 2, 00 gives its symbol, 01 the unfilled leaf, and a leading 1 leaves the
        // tree.
        while (nodes_[std::size_t(at)].zero >= 0) {
            // Tested at inner nodes only, so a code of exactly kLookupBits bits still counts as a
            // symbol.
            if (taken == kLookupBits) {
                entry.kind = kLonger;
                break;
            }
            const bool one = (bits >> (kLookupBits - 1 - taken)) & 1;
            at = one ? nodes_[std::size_t(at)].one : nodes_[std::size_t(at)].zero;
            ++taken;
            if (at < 0) {
                entry.kind = kInvalid;
                break;
            }
        }
        entry.length = uint8_t(taken);
        entry.value = entry.kind == kSymbol ? uint16_t(nodes_[std::size_t(at)].value & 0xFF)
                                            : uint16_t(entry.kind == kLonger ? at : 0);

        coefficient_[bits] = 0;
        const int size = entry.value & 15;
        if (entry.kind == kSymbol && entry.value == 0) {
            coefficient_[bits] = (kEndOfBlockRun << 8) | taken;
        } else if (entry.kind == kSymbol && size > 0 && taken + size <= kLookupBits) {
            // The extra bits follow the code; extend them as T.81 F.12 does.
            int32_t value = int32_t((bits >> (kLookupBits - taken - size)) & ((1u << size) - 1));
            // For size 3, bits 010 are 2, below 4, and give 2 - 8 + 1 = -5; bits 101 stay 5.
            if (value < (1 << (size - 1)))
                value = value - (1 << size) + 1;
            coefficient_[bits] = int32_t(uint32_t(value) << 16) | ((entry.value >> 4) << 8) | (taken + size);
        }
    }
    return true;
}

} // namespace jpeg
