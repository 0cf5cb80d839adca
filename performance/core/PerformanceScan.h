// The pieces that let performance.dat be read quickly: where its fields start and end, short count
// lines, and the quiz that a name belongs to. Everything here reads whole words and 64-byte blocks, so
// the text must be followed by scanPadding readable bytes; the results never depend on those bytes.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

inline constexpr size_t scanPadding = 64;

// Bit i set when byte i of the 64 at p is a CR or an LF.
inline uint64_t LineEndMask(const char* p)
{
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
    uint64_t mask = 0;
    for (int i = 0; i < 4; ++i) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
        const __m128i ends = _mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf));
        mask |= uint64_t(uint32_t(_mm_movemask_epi8(ends))) << (16 * i);
    }
    return mask;
#else
    uint64_t mask = 0;
    for (int i = 0; i < 64; ++i)
        mask |= uint64_t(p[i] == '\r' || p[i] == '\n') << i;
    return mask;
#endif
}

// The places where the text's fields start and end, in order: a field is a run of bytes that are neither
// CR nor LF. A line ends at CR LF, CR or LF and empty lines are skipped, so the fields are exactly the
// lines that are not empty. Starts and ends alternate, and the place just past the text counts as a
// line end, so every field has both. They are found for a stretch of text at a time from bit masks and
// handed out in a row, so a record of four fields is eight numbers read one after the other.
// Position must hold every offset up to the text's size.
template <class Position>
class FieldBoundaries {
public:
    explicit FieldBoundaries(std::string_view text) : text_(text), buffer_(stretchBytes + slack) {}

    // The next `count` boundaries (at most 64), or null when fewer remain; ready() tells how many do.
    const Position* peek(size_t count)
    {
        while (end_ - begin_ < count) {
            if (!findMore())
                return nullptr;
        }
        return buffer_.data() + begin_;
    }
    void skip(size_t count) { begin_ += count; }
    size_t ready() const { return end_ - begin_; }
    const Position* front() const { return buffer_.data() + begin_; }

private:
    static constexpr size_t stretchBytes = 8192;
    static constexpr size_t slack = 64 + 8; // what is left over from the last stretch, and unrolled writes

    bool findMore()
    {
        const size_t limit = text_.size() + 1; // up to and with the place just past the text
        if (scanned_ >= limit)
            return false;
        std::copy(buffer_.begin() + ptrdiff_t(begin_), buffer_.begin() + ptrdiff_t(end_), buffer_.begin());
        end_ -= begin_;
        begin_ = 0;
        const size_t stop = std::min(limit, scanned_ + stretchBytes);
        for (; scanned_ < stop; scanned_ += 64) {
            uint64_t ends = LineEndMask(text_.data() + scanned_);
            if (text_.size() - scanned_ < 64)
                ends |= ~uint64_t(0) << (text_.size() - scanned_);
            uint64_t bits = ends ^ ((ends << 1) | endBefore_);
            endBefore_ = ends >> 63;
            // Eight at a time without a test each: writes past the count land in the slack (the top bit
            // keeps the bit search defined once the boundaries are used up).
            Position* out = buffer_.data() + end_;
            const size_t count = bitCount(bits);
            for (size_t i = 0; i < count; i += 8) {
                for (size_t j = 0; j < 8; ++j) {
                    out[i + j] = Position(scanned_ + size_t(__builtin_ctzll(bits | (uint64_t(1) << 63))));
                    bits &= bits - 1;
                }
            }
            end_ += count;
        }
        return true;
    }

    // std::popcount becomes a library call where the processor is not known to count bits itself.
    static size_t bitCount(uint64_t bits)
    {
        bits -= (bits >> 1) & 0x5555555555555555ull;
        bits = (bits & 0x3333333333333333ull) + ((bits >> 2) & 0x3333333333333333ull);
        bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0Full;
        return size_t((bits * 0x0101010101010101ull) >> 56);
    }

    std::string_view text_;
    size_t scanned_ = 0;     // bytes whose boundaries have been found
    uint64_t endBefore_ = 1; // whether the byte before them is a line end (before the text: yes)
    std::vector<Position> buffer_;
    size_t begin_ = 0;
    size_t end_ = 0;
};

// A count line of one to eight digits, read eight bytes at once; false for anything else, which the
// plain rule (ParseCount) then decides.
inline bool ParseShortCount(const char* line, size_t length, int32_t& value)
{
    if constexpr (std::endian::native != std::endian::little)
        return false;
    if (length == 0 || length > 8)
        return false;
    constexpr uint64_t zeros = 0x3030303030303030ull;
    uint64_t word;
    std::memcpy(&word, line, 8);
    // The digits moved to the end of the word behind leading '0's; the first byte is the highest digit.
    word = (word << (8 * (8 - length))) | ((zeros >> (8 * length - 8)) >> 8);
    if (((word & 0xF0F0F0F0F0F0F0F0ull) | (((word + 0x0606060606060606ull) & 0xF0F0F0F0F0F0F0F0ull) >> 4)) !=
        0x3333333333333333ull)
        return false;
    word -= zeros;
    word = word * 10 + (word >> 8);
    constexpr uint64_t pairs = 0x000000FF000000FFull;
    word = (((word & pairs) * (100 + (1000000ull << 32))) + (((word >> 16) & pairs) * (1 + (10000ull << 32)))) >> 32;
    value = int32_t(uint32_t(word)); // at most 99999999
    return true;
}

// Finds the quiz of a name, ignoring the case of a to z, in one open-addressed table keyed by the
// upper-cased names. A name of up to 32 bytes is loaded, upper-cased, hashed and compared as four words
// with no loop and no branch on its length, and its slot holds those words, so a lookup touches one
// place in memory. The hash is seeded per table, so a file made to collide cannot turn the lookups into
// long searches. Index must hold every quiz number and every offset into the names.
template <class Index>
class QuizNameTable {
public:
    explicit QuizNameTable(uint64_t seed) : slots_(64)
    {
        for (size_t i = 0; i < std::size(seeds_); ++i)
            seeds_[i] = mix(seed + i * 0x9E3779B97F4A7C15ull, 0xD6E8FEB86659FD93ull) | 1;
    }

    // The quiz's number, in order of first appearance. The name must be followed by 32 readable bytes.
    Index quizOf(std::string_view name)
    {
        const Words words = upperWords(name.data(), name.size());
        const uint64_t hash = hashOf(words, name);
        const size_t mask = slots_.size() - 1;
        size_t at = size_t(hash) & mask;
        for (; slots_[at].quiz != noQuiz; at = (at + 1) & mask) {
            const Slot& slot = slots_[at];
            if (slot.length == name.size() &&
                ((words.w[0] ^ slot.words[0]) | (words.w[1] ^ slot.words[1]) | (words.w[2] ^ slot.words[2]) |
                 (words.w[3] ^ slot.words[3])) == 0 &&
                (name.size() <= shortName || sameTail(slot.quiz, name)))
                return slot.quiz;
        }
        const Index quiz = Index(firstSpellings_.size());
        slots_[at] = {{words.w[0], words.w[1], words.w[2], words.w[3]}, Index(name.size()), quiz};
        hashes_.push_back(hash);
        upperAt_.push_back(upper_.size());
        appendUpper(name);
        firstSpellings_.push_back(name);
        if (firstSpellings_.size() * 2 > slots_.size())
            grow();
        return quiz;
    }

    size_t count() const { return firstSpellings_.size(); }
    std::string_view firstSpelling(size_t quiz) const { return firstSpellings_[quiz]; }
    // The upper-cased name; compared as a string_view it orders as CompareQuizNames does.
    std::string_view upperName(size_t quiz) const
    {
        return {upper_.data() + upperAt_[quiz], firstSpellings_[quiz].size()};
    }

private:
    static constexpr size_t shortName = 32;
    static constexpr Index noQuiz = std::numeric_limits<Index>::max();

    struct Words {
        uint64_t w[4];
    };
    struct Slot {
        uint64_t words[4]; // the first 32 bytes upper-cased, zero past the end
        Index length = 0;
        Index quiz = noQuiz;
    };

    static uint64_t mix(uint64_t a, uint64_t b)
    {
        const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
        return uint64_t(product) ^ uint64_t(product >> 64);
    }

    // a to z upper-cased in all eight bytes at once; every other byte, those above 127 too, unchanged.
    static uint64_t upperWord(uint64_t word)
    {
        constexpr uint64_t ones = 0x0101010101010101ull, highBits = ones * 0x80;
        const uint64_t low7 = word & ~highBits;
        const uint64_t atLeastA = low7 + ones * (0x80 - 'a');
        const uint64_t aboveZ = low7 + ones * (0x80 - 'z' - 1);
        const uint64_t lower = atLeastA & ~aboveZ & ~word & highBits;
        return word - (lower >> 2);
    }

    // Bytes 8 * word to 8 * word + 7 of a mask whose first `length` (at most 32) bytes are kept.
    static uint64_t keptBytes(size_t length, size_t word)
    {
        static constexpr unsigned char keep[64] = {
            0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
            0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
        uint64_t mask;
        std::memcpy(&mask, keep + 32 - length + 8 * word, 8);
        return mask;
    }

    // The first 32 bytes at p as upper-cased words, zero past `length`.
    static Words upperWords(const char* p, size_t length)
    {
        const size_t n = std::min(length, shortName);
        Words words;
        std::memcpy(words.w, p, 32);
        for (size_t i = 0; i < 4; ++i)
            words.w[i] = upperWord(words.w[i] & keptBytes(n, i));
        return words;
    }

    uint64_t chunkHash(const Words& words) const
    {
        return mix(words.w[0] ^ seeds_[0], words.w[1] ^ seeds_[1]) ^ mix(words.w[2] ^ seeds_[2], words.w[3] ^ seeds_[3]);
    }
    uint64_t hashOf(const Words& first, std::string_view name) const
    {
        uint64_t hash = mix(chunkHash(first) ^ name.size(), seeds_[4]);
        for (size_t at = shortName; at < name.size(); at += shortName) // long names only
            hash = mix(hash ^ chunkHash(upperWords(name.data() + at, name.size() - at)), seeds_[5]);
        return hash;
    }

    // Whether the bytes of a long name past its first 32 match the quiz's, ignoring case.
    bool sameTail(Index quiz, std::string_view name) const
    {
        for (size_t at = shortName; at < name.size(); at += 8) {
            uint64_t loaded, stored;
            std::memcpy(&loaded, name.data() + at, 8);
            std::memcpy(&stored, upper_.data() + upperAt_[quiz] + at, 8);
            if (upperWord(loaded & keptBytes(std::min<size_t>(name.size() - at, 8), 0)) != stored)
                return false;
        }
        return true;
    }

    // Zero-padded to whole words, so that a stored word compares with a loaded one.
    void appendUpper(std::string_view name)
    {
        const size_t at = upper_.size();
        upper_.resize(at + (name.size() + 7) / 8 * 8, '\0');
        for (size_t i = 0; i < name.size(); ++i) {
            const char c = name[i];
            upper_[at + i] = (c >= 'a' && c <= 'z') ? char(c - 32) : c;
        }
    }

    void grow()
    {
        std::vector<Slot> old(slots_.size() * 2);
        old.swap(slots_);
        const size_t mask = slots_.size() - 1;
        for (const Slot& slot : old) {
            if (slot.quiz == noQuiz)
                continue;
            size_t at = size_t(hashes_[slot.quiz]) & mask;
            while (slots_[at].quiz != noQuiz)
                at = (at + 1) & mask;
            slots_[at] = slot;
        }
    }

    uint64_t seeds_[6];
    std::vector<Slot> slots_;        // a power of two in size, at most half full
    std::vector<uint64_t> hashes_;   // by quiz
    std::vector<size_t> upperAt_;    // by quiz: where its upper-cased name starts in upper_
    std::string upper_;              // every upper-cased name, one after another
    std::vector<std::string_view> firstSpellings_; // by quiz
};
