// Huffman tables of the baseline JPEG decoder: the code tree built from a DHT segment's counts and
// symbols in canonical order, plus a lookup on the next bits for fast decoding. A position in the
// tree that holds no symbol (the all-ones code) decodes as 0xFF; a bit pattern that leaves the tree
// decodes as an error.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace jpeg {

class HuffmanTable {
public:
    static constexpr int kLookupBits = 10;

    enum Kind : uint8_t { kSymbol, kLonger, kInvalid };
    struct Entry {
        uint8_t length = 0; // bits taken by this entry
        Kind kind = kInvalid;
        uint16_t value = 0; // the symbol (kSymbol), or the tree node reached (kLonger)
    };
    struct Node {
        int32_t value = -1; // the symbol 0-255, or -1
        int32_t parent = -1;
        int32_t zero = -1;
        int32_t one = -1;
    };

    // Builds the tree from the 16 code counts and the symbols. False when a code would take the
    // all-ones position of its length, that is when the codes would use up the whole code space.
    bool build(const uint8_t* counts, const uint8_t* symbols);
    bool defined() const { return !nodes_.empty(); }

    const Entry& lookup(uint32_t nextBits) const { return lookup_[nextBits]; }
    // A whole coefficient (AC tables) or difference (DC tables) within the next kLookupBits bits, as
    // value << 16 | run << 8 | bits taken; 0 when the code and its extra bits do not fit or the
    // symbol has no size, except symbol 0 (end of block in AC tables, a zero difference in DC
    // tables), which is kEndOfBlockRun << 8 | bits taken: a run that takes any position past the
    // block's end, beyond the runs of four bits a symbol can give, and no size.
    int32_t coefficient(uint32_t nextBits) const { return coefficient_[nextBits]; }
    static constexpr int32_t kEndOfBlockRun = 64;
    const Node& node(int32_t index) const { return nodes_[std::size_t(index)]; }

private:
    int32_t addNode(int32_t parent);

    std::vector<Node> nodes_;
    std::array<Entry, 1 << kLookupBits> lookup_{};
    std::array<int32_t, 1 << kLookupBits> coefficient_{};
};

} // namespace jpeg
