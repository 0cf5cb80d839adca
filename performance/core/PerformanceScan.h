// What lets performance.dat be read quickly, apart from the scanner itself (PerformanceRecordScan.inc,
// built for more than one processor level): short count lines, name keys, the numbering of count pairs,
// and the records and quiz names a scan hands over. Whatever reads whole words here needs readable bytes
// after the text: scanPadding of them.
#pragma once

#include "framework/fwkPercentText.h"
#include "performance/core/PerformanceFile.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

inline constexpr size_t scanPadding = 64;

// A count line of one to eight digits, read eight bytes at once; false for anything else, which the
// plain rule (ParseCount) then decides.
[[gnu::always_inline]] inline bool ParseShortCount(const char* line, size_t length, int32_t& value)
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

// The value of every count line of one or two bytes ("7", "42", "07", "-0"), found by the two bytes
// that end the line: nearly every count is that short, and one look-up is cheaper than checking and
// adding up digits. Before a line of one byte is the end of the line before it, a CR or an LF, which no
// line of two bytes begins with, so no two lines share their bytes.
class TinyCounts {
public:
    static constexpr uint8_t notCount = 0xFF;
    constexpr TinyCounts() : values_()
    {
        for (uint32_t key = 0; key < 65536; ++key)
            values_[key] = notCount;
        for (uint32_t second = '0'; second <= '9'; ++second) {
            values_['\r' | (second << 8)] = uint8_t(second - '0');
            values_['\n' | (second << 8)] = uint8_t(second - '0');
            for (uint32_t first = '0'; first <= '9'; ++first)
                values_[first | (second << 8)] = uint8_t((first - '0') * 10 + (second - '0'));
        }
        values_['-' | ('0' << 8)] = 0;
    }
    // The value of a line of one or two bytes that comes after a line end, or notCount.
    [[gnu::always_inline]] uint8_t of(const char* line, size_t length) const
    {
        uint16_t bytes; // the first of the two low
        std::memcpy(&bytes, line + length - 2, 2);
        if constexpr (std::endian::native != std::endian::little)
            bytes = uint16_t((bytes >> 8) | (bytes << 8));
        return values_[bytes];
    }

private:
    uint8_t values_[65536];
};
inline constexpr TinyCounts tinyCounts;

// A name's key (see upperNameKey in the scanner) as four words, where there is no wider register.
struct NameKey {
    uint64_t w[4];
};

namespace name_key_detail {
// a to z upper-cased in all eight bytes at once; every other byte, those above 127 too, unchanged.
inline uint64_t upperWord(uint64_t word)
{
    constexpr uint64_t ones = 0x0101010101010101ull, highBits = ones * 0x80;
    const uint64_t low7 = word & ~highBits;
    const uint64_t atLeastA = low7 + ones * (0x80 - 'a');
    const uint64_t aboveZ = low7 + ones * (0x80 - 'z' - 1);
    const uint64_t lower = atLeastA & ~aboveZ & ~word & highBits;
    return word - (lower >> 2);
}

// Bytes 8 * word to 8 * word + 7 of a mask whose first `length` (at most 32) bytes are kept.
inline uint64_t keptBytes(size_t length, size_t word)
{
    static constexpr unsigned char keep[64] = {
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    uint64_t mask;
    std::memcpy(&mask, keep + 32 - length + 8 * word, 8);
    return mask;
}

} // namespace name_key_detail

// Every quiz name of a reading, numbered in order of first appearance: the first spelling and the
// upper-cased name, which orders as CompareQuizNames does. Both are copies kept one after another, taken
// while the name is still near at hand: reading them later from all over the text would wait on memory.
class QuizNames {
public:
    size_t count() const { return lengths_.size(); }
    std::string_view firstSpelling(size_t quiz) const { return {spellings_.data() + at_[quiz], lengths_[quiz]}; }
    std::string_view upperName(size_t quiz) const { return {upper_.data() + at_[quiz], lengths_[quiz]}; }
    // The first sixteen bytes of the upper-cased name as two numbers that order as the bytes do (zero
    // past the name, so a tie leaves the order to upperName).
    std::pair<uint64_t, uint64_t> orderKey(size_t quiz) const
    {
        uint64_t first, second;
        std::memcpy(&first, upper_.data() + at_[quiz], 8);
        std::memcpy(&second, upper_.data() + at_[quiz] + 8, 8);
        if constexpr (std::endian::native == std::endian::little)
            return {__builtin_bswap64(first), __builtin_bswap64(second)};
        return {first, second};
    }
    // Eight upper-cased bytes of a quiz's name from `at`, zero past its end (at below the name's size).
    uint64_t upperWordAt(size_t quiz, size_t at) const
    {
        uint64_t word;
        std::memcpy(&word, upper_.data() + at_[quiz] + at, 8);
        return word;
    }

    void add(std::string_view firstSpelling)
    {
        at_.push_back(upper_.size());
        lengths_.push_back(firstSpelling.size());
        // Zero-padded to whole words and to at least sixteen bytes, so that a stored word compares with
        // a loaded one and orderKey reads within the name's own bytes.
        const size_t at = upper_.size();
        const size_t padded = at + std::max<size_t>(16, (firstSpelling.size() + 7) / 8 * 8);
        upper_.resize(padded, '\0');
        spellings_.resize(padded, '\0');
        for (size_t i = 0; i < firstSpelling.size(); ++i) {
            const char c = firstSpelling[i];
            upper_[at + i] = (c >= 'a' && c <= 'z') ? char(c - 32) : c;
        }
        std::memcpy(spellings_.data() + at, firstSpelling.data(), firstSpelling.size());
    }

private:
    std::vector<size_t> at_;      // where each name starts in upper_ and in spellings_
    std::vector<size_t> lengths_; // each name's length
    std::string upper_;           // every upper-cased name, one after another
    std::string spellings_;       // every first spelling, at the same places
};

// Numbers the count pairs of a reading (see ReadAttempts) and makes each pair's score text once, into the
// reading's pool: a history holds few distinct pairs, and formatting each once gives the same text as
// formatting it every time. Pairs of small counts, nearly all of them, are their own numbers; the others
// are found through a small table of recent ones, then a map whose hash is seeded per reading, so that a
// file of many made-up pairs cannot make their search slow.
class PairNumbers {
public:
    PairNumbers(ReadAttempts& read, std::unordered_set<std::string>& pool, uint64_t seed)
        : read_(read), pool_(pool), smallPercentages_(SmallAttemptPercentages()),
          smallSeen_(ReadAttempts::firstLargePair), recent_(1024), numbers_(0, SeededHash{seed})
    {
    }

    [[gnu::always_inline]] uint32_t of(int32_t correct, int32_t incorrect)
    {
        uint32_t number;
        return quickOf(correct, incorrect, number) ? number : large(correct, incorrect);
    }
    // The number of a pair of small counts, as nearly every pair is; false for any other pair.
    [[gnu::always_inline]] bool quickOf(int32_t correct, int32_t incorrect, uint32_t& number)
    {
        constexpr uint32_t limit = ReadAttempts::smallCountLimit;
        if ((uint32_t(correct) | uint32_t(incorrect)) >= limit)
            return false;
        number = uint32_t(correct) * limit + uint32_t(incorrect);
        smallSeen_[number] = 1; // its score text is made once the scan is done
        return true;
    }

    // The percentage of a pair's attempts.
    [[gnu::always_inline]] double percentOf(uint32_t number) const
    {
        if (number < ReadAttempts::firstLargePair)
            return smallPercentages_[number];
        return read_.largePairs[number - ReadAttempts::firstLargePair].percent;
    }

    // The score texts of the small pairs seen, once all are known, each in a slot of its own: every one
    // is short ("100.0%").
    void makeSmallScores()
    {
        constexpr size_t slot = ReadAttempts::smallScoreSlot;
        read_.smallScores.assign(ReadAttempts::firstLargePair, nullptr);
        read_.smallScoreTexts = std::make_unique_for_overwrite<char[]>(ReadAttempts::firstLargePair * slot);
        for (uint32_t number = 0; number < smallSeen_.size(); ++number) {
            if (!smallSeen_[number])
                continue;
            const int32_t correct = int32_t(number / ReadAttempts::smallCountLimit);
            const int32_t incorrect = int32_t(number % ReadAttempts::smallCountLimit);
            const std::string text = PercentageText(AttemptPercentage(correct, incorrect));
            char* const place = read_.smallScoreTexts.get() + number * slot;
            if (text.size() < slot) {
                std::memcpy(place, text.c_str(), text.size() + 1);
                read_.smallScores[number] = place;
            } else {
                read_.smallScores[number] = made(correct, incorrect);
            }
        }
    }

private:
    struct Recent {
        uint64_t key = ~uint64_t(0); // no pair's key
        uint32_t number = 0;
    };
    struct SeededHash {
        uint64_t seed;
        size_t operator()(uint64_t key) const
        {
            const unsigned __int128 product = static_cast<unsigned __int128>(key ^ seed) * 0x9E3779B97F4A7C15ull;
            return size_t(uint64_t(product) ^ uint64_t(product >> 64));
        }
    };

    [[gnu::noinline]] uint32_t large(int32_t correct, int32_t incorrect)
    {
        const uint64_t key = (uint64_t(uint32_t(correct)) << 32) | uint32_t(incorrect);
        Recent& recent = recent_[(uint32_t(correct) * 31u + uint32_t(incorrect)) & (recent_.size() - 1)];
        if (recent.key == key)
            return recent.number;
        const auto [found, added] =
            numbers_.try_emplace(key, uint32_t(ReadAttempts::firstLargePair + read_.largePairs.size()));
        if (added)
            read_.largePairs.push_back(
                {correct, incorrect, made(correct, incorrect), AttemptPercentage(correct, incorrect)});
        recent = {key, found->second};
        return found->second;
    }
    [[gnu::noinline]] const char* made(int32_t correct, int32_t incorrect)
    {
        return pool_.insert(PercentageText(AttemptPercentage(correct, incorrect))).first->c_str();
    }

    ReadAttempts& read_;
    std::unordered_set<std::string>& pool_;
    const double* smallPercentages_;
    std::vector<unsigned char> smallSeen_; // by small pair number
    std::vector<Recent> recent_;
    std::unordered_map<uint64_t, uint32_t, SeededHash> numbers_;
};

// What a scan of the text found: the attempts in reading order as ReadAttempts keeps them, and the
// quizzes' names and figures. Index holds every offset into the text.
template <class Index>
struct ScannedRecords {
    static constexpr size_t noTail = std::numeric_limits<size_t>::max();
    // Attempts and their count pairs are numbered in 32 bits; a text with more records leaves the rest
    // unread.
    static constexpr size_t maxAttempts = std::numeric_limits<uint32_t>::max() - ReadAttempts::firstLargePair;
    FilledList<const char*> dates;
    FilledList<uint32_t> pairs;
    FilledList<uint32_t> quizOf;
    std::vector<QuizFigures> figures; // by quiz number, with how many attempts each has
    QuizNames names;
    size_t unreadFrom = noTail; // the first line of the record the scan stopped at, if it stopped early
};
