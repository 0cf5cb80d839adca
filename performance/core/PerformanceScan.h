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
            // Eight at a time without a test each: writes past the count land in the slack.
            Position* out = buffer_.data() + end_;
            const size_t count = size_t(std::popcount(bits));
            for (size_t i = 0; i < count; i += 8) {
                for (size_t j = 0; j < 8; ++j) {
                    out[i + j] = Position(scanned_ + size_t(std::countr_zero(bits)));
                    bits &= bits - 1;
                }
            }
            end_ += count;
        }
        return true;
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
// upper-cased names. A name of up to 32 bytes is upper-cased, hashed and compared as four words with no
// loop and no branch on its length. The hash is seeded per table: a file made to collide cannot turn
// the table into a long search. Index must hold every quiz number and every offset into the names.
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
        Words words = upperWords(name.data(), name.size());
        const uint64_t hash = name.size() <= shortName ? shortHash(words, name.size()) : longHash(name);
        const uint32_t tag = uint32_t(hash >> 32);
        const size_t mask = slots_.size() - 1;
        size_t at = size_t(hash) & mask;
        for (; slots_[at].quiz != noQuiz; at = (at + 1) & mask) {
            const Slot& slot = slots_[at];
            if (slot.tag == tag && sameName(slot.quiz, words, name))
                return slot.quiz;
        }
        const Index quiz = Index(keys_.size());
        slots_[at] = {tag, quiz};
        keys_.push_back({{words.w[0], words.w[1], words.w[2], words.w[3]}, name.size(), upper_.size()});
        appendUpper(name);
        firstSpellings_.push_back(name);
        if (keys_.size() * 2 > slots_.size())
            grow();
        return quiz;
    }

    size_t count() const { return keys_.size(); }
    std::string_view firstSpelling(size_t quiz) const { return firstSpellings_[quiz]; }
    // The upper-cased name; compared as a string_view it orders as CompareQuizNames does.
    std::string_view upperName(size_t quiz) const { return {upper_.data() + keys_[quiz].upper, keys_[quiz].length}; }

private:
    static constexpr size_t shortName = 32;
    static constexpr Index noQuiz = std::numeric_limits<Index>::max();

    struct Words {
        uint64_t w[4];
    };
    struct Slot {
        uint32_t tag = 0; // the hash's upper half
        Index quiz = noQuiz;
    };
    struct Key {
        uint64_t words[4]; // the first 32 bytes upper-cased, zero past the end
        size_t length;
        size_t upper;      // offset of the whole upper-cased name in upper_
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

    // The word of the bytes at p, of which only the first `available` (clamped to 0 to 8) count.
    static uint64_t wordAt(const char* p, int64_t available)
    {
        static constexpr uint64_t firstBytes[9] = {
            0, 0xFFull, 0xFFFFull, 0xFFFFFFull, 0xFFFFFFFFull, 0xFFFFFFFFFFull, 0xFFFFFFFFFFFFull,
            0xFFFFFFFFFFFFFFull, ~uint64_t(0)};
        static constexpr uint64_t firstBytesBigEndian[9] = {
            0, 0xFFull << 56, 0xFFFFull << 48, 0xFFFFFFull << 40, 0xFFFFFFFFull << 32, 0xFFFFFFFFFFull << 24,
            0xFFFFFFFFFFFFull << 16, 0xFFFFFFFFFFFFFFull << 8, ~uint64_t(0)};
        uint64_t word;
        std::memcpy(&word, p, 8);
        const auto bytes = size_t(std::clamp<int64_t>(available, 0, 8));
        return word & (std::endian::native == std::endian::little ? firstBytes : firstBytesBigEndian)[bytes];
    }

    static Words upperWords(const char* p, size_t length)
    {
        const auto n = int64_t(std::min(length, shortName));
        return {{upperWord(wordAt(p, n)), upperWord(wordAt(p + 8, n - 8)), upperWord(wordAt(p + 16, n - 16)),
                 upperWord(wordAt(p + 24, n - 24))}};
    }

    uint64_t chunkHash(const Words& words) const
    {
        return mix(words.w[0] ^ seeds_[0], words.w[1] ^ seeds_[1]) ^ mix(words.w[2] ^ seeds_[2], words.w[3] ^ seeds_[3]);
    }
    uint64_t shortHash(const Words& words, size_t length) const { return mix(chunkHash(words) ^ length, seeds_[4]); }
    uint64_t longHash(std::string_view name) const
    {
        uint64_t hash = seeds_[5] ^ name.size();
        for (size_t at = 0; at < name.size(); at += shortName)
            hash = mix(hash ^ chunkHash(upperWords(name.data() + at, name.size() - at)), seeds_[4]);
        return hash;
    }

    bool sameName(Index quiz, const Words& words, std::string_view name) const
    {
        const Key& key = keys_[quiz];
        if (key.length != name.size() || ((words.w[0] ^ key.words[0]) | (words.w[1] ^ key.words[1]) |
                                          (words.w[2] ^ key.words[2]) | (words.w[3] ^ key.words[3])) != 0)
            return false;
        for (size_t at = shortName; at < name.size(); at += 8) {
            uint64_t stored;
            std::memcpy(&stored, upper_.data() + key.upper + at, 8);
            if (upperWord(wordAt(name.data() + at, int64_t(name.size() - at))) != stored)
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
            const Key& key = keys_[slot.quiz];
            const std::string_view name = firstSpellings_[slot.quiz];
            const uint64_t hash = key.length <= shortName ? shortHash({{key.words[0], key.words[1], key.words[2],
                                                                        key.words[3]}},
                                                                       key.length)
                                                          : longHash(name);
            size_t at = size_t(hash) & mask;
            while (slots_[at].quiz != noQuiz)
                at = (at + 1) & mask;
            slots_[at] = slot;
        }
    }

    uint64_t seeds_[6];
    std::vector<Slot> slots_; // a power of two in size, at most half full
    std::vector<Key> keys_;   // by quiz
    std::string upper_;       // every upper-cased name, one after another
    std::vector<std::string_view> firstSpellings_; // by quiz
};
