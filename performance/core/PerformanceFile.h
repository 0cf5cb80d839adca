// The performance history file performance.dat: records of four lines (quiz name, date, correct,
// incorrect), read into a list of quizzes sorted by upper-cased name, and rewritten grouped by quiz.
// Everything returns plain values the caller owns; a file that cannot be read is an empty history and a
// rewrite that fails leaves the old file whole and returns false. Nothing here reports to the user.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <iosfwd>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

// An attempt's date: a view of text kept elsewhere, as its start and length in twelve bytes where a
// string_view takes sixteen. A history holds many attempts, and their size is much of the time spent
// reading and counting them. A text of 4 GiB or more (only a file of that size could hold one) is cut.
class [[gnu::packed]] AttemptText {
public:
    AttemptText() = default;
    AttemptText(std::string_view text)
        : start_(text.data()), length_(uint32_t(std::min<size_t>(text.size(), UINT32_MAX)))
    {
    }
    AttemptText(const std::string& text) : AttemptText(std::string_view(text)) {}
    AttemptText(const char* text) : AttemptText(std::string_view(text)) {}
    operator std::string_view() const { return {start_, length_}; }
    const char* data() const { return start_; }
    size_t size() const { return length_; }
    bool empty() const { return length_ == 0; }
    friend bool operator==(AttemptText a, AttemptText b) { return std::string_view(a) == std::string_view(b); }

private:
    const char* start_ = "";
    uint32_t length_ = 0;
};

// An attempt's score: a view of a text that ends with a zero byte, in eight bytes. Only whole texts
// (string literals, std::strings) can be given, never a view of part of one.
class ScoreText {
public:
    ScoreText() = default;
    ScoreText(const char* text) : text_(text) {}
    ScoreText(const std::string& text) : text_(text.c_str()) {}
    operator std::string_view() const { return text_; }
    size_t size() const { return std::string_view(text_).size(); }
    friend bool operator==(ScoreText a, ScoreText b) { return std::string_view(a) == std::string_view(b); }

private:
    const char* text_ = "";
};

std::ostream& operator<<(std::ostream& out, AttemptText text);
std::ostream& operator<<(std::ostream& out, ScoreText text);

// One completed quiz attempt. Its texts are views: into the bytes of the reading that found it, or into
// the quiz's own copies when it was added with AddAttempt. The list or quiz that holds the attempt keeps
// those bytes alive; an attempt outside them is only as valid as the texts it was given.
struct attempt {
    AttemptText date; // as read; never parsed
    int32_t correct = 0;
    int32_t incorrect = 0;
    uint32_t total = 0; // correct + incorrect: counts are 0 to 2147483647, so two of them always fit
    ScoreText score;    // percentage text of correct out of total
};
// Owning nothing, a hundred thousand attempts are released without being visited; and they are small.
static_assert(std::is_trivially_destructible_v<attempt> && sizeof(attempt) == 32);

// A quiz's figures from its attempts counted in order: how many, the sum of their percentages, and the
// best and worst with the place of the first attempt that had them (only a strictly better or worse
// attempt moves a place, so the earliest of equals keeps it). The best and the worst are worked on
// together, the worst as its negative so that both only ever rise: each attempt is a few instructions
// and no branch, as a new best or worst comes at no foreseeable attempt.
class QuizFigures {
public:
    void count(double percent, size_t place)
    {
        ++attempts_;
        sum_ += percent;
        const Percentages both = {percent, -percent};
        const Places rises = both > best_; // all ones where it does
        best_ = Percentages((Places(both) & rises) | (Places(best_) & ~rises));
        at_ = (Places{int64_t(place), int64_t(place)} & rises) | (at_ & ~rises);
    }
    size_t attempts() const { return attempts_; }
    double sum() const { return sum_; }
    double highest() const { return best_[0]; }
    double lowest() const { return -best_[1]; }
    size_t highestAt() const { return size_t(at_[0]); }
    size_t lowestAt() const { return size_t(at_[1]); }

private:
    using Percentages = double __attribute__((vector_size(16)));
    using Places = int64_t __attribute__((vector_size(16)));
    Percentages best_ = {-std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    Places at_ = {0, 0};
    double sum_ = 0;
    size_t attempts_ = 0;
};

// Gives new elements no value: a list of plain numbers or pointers that is lengthened to be written at
// once is then not cleared first. Values given are kept as usual.
template <class T>
struct UnsetAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UnsetAllocator<U>;
    };
    UnsetAllocator() = default;
    template <class U>
    UnsetAllocator(const UnsetAllocator<U>&) noexcept
    {
    }
    template <class U, class... Values>
    void construct(U* place, Values&&... values)
    {
        if constexpr (sizeof...(Values) == 0)
            ::new (static_cast<void*>(place)) U;
        else
            ::new (static_cast<void*>(place)) U(std::forward<Values>(values)...);
    }
};
template <class T>
using FilledList = std::vector<T, UnsetAllocator<T>>;

// What a reading keeps of the file, shared by the lists of its quizzes: the text and score texts that
// its attempts view, and the attempts themselves.
struct PerformanceTextStore;

// A reading's attempts in the file's order, which is each quiz's own order, kept as little as they can
// be: where each date starts in the text, which pair of counts it has, and the reading's number of its
// quiz; and for every quiz the places of its attempts, quiz after quiz, and its figures, counted while
// the attempts were read. Reading is mostly moving memory, so the less a reading writes the sooner it is
// done; an attempt is put together when it is asked for.
// Pairs of counts below 64 are numbered correct * 64 + incorrect; the others from 4096 on.
struct ReadAttempts {
    static constexpr uint32_t smallCountLimit = 64;
    static constexpr uint32_t firstLargePair = smallCountLimit * smallCountLimit;
    struct LargePair {
        int32_t correct;
        int32_t incorrect;
        const char* score;
        double percent;
    };

    FilledList<const char*> dates; // each a line of the text
    FilledList<uint32_t> pairs;
    FilledList<uint32_t> quizOf;   // the quiz's number in order of first appearance
    FilledList<uint32_t> places;   // places of the attempts above, grouped by quiz number
    size_t quizCount = 0;
    std::vector<const char*> smallScores; // by pair number below firstLargePair; null for pairs not read
    static constexpr size_t smallScoreSlot = 8;
    std::unique_ptr<char[]> smallScoreTexts; // where smallScores point, a slot for each small pair
    std::vector<LargePair> largePairs;    // by pair number from firstLargePair on
    std::vector<QuizFigures> figures;     // by quiz number, of all its attempts, with places as above

    size_t size() const { return dates.size(); }
    // The attempt at a place, and its date alone.
    attempt at(size_t place) const;
    std::string_view dateAt(size_t place) const;
    // The counts of a pair.
    std::pair<int32_t, int32_t> countsOf(uint32_t pair) const
    {
        if (pair < firstLargePair)
            return {int32_t(pair / smallCountLimit), int32_t(pair % smallCountLimit)};
        const LargePair& large = largePairs[pair - firstLargePair];
        return {large.correct, large.incorrect};
    }
};

// The attempts of one quiz, in reading order; the last is the most recent. A list made by a reading
// views its quiz's places in the reading's attempts, which it keeps alive with their texts, and gives
// each attempt as a value; any other list, and one that is added to, holds attempts of its own. Copies
// stand on their own either way.
class AttemptList {
public:
    AttemptList() = default;
    AttemptList(std::shared_ptr<const ReadAttempts> reading, uint32_t quiz, const uint32_t* places, size_t count)
        : reading_(std::move(reading)), places_(places), count_(count), quiz_(quiz)
    {
    }

    size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    attempt operator[](size_t i) const { return places_ ? reading_->at(places_[i]) : own_[i]; }
    attempt back() const { return (*this)[count_ - 1]; }
    void push_back(const attempt& entry);

    // The reading whose attempts this list views, and its quiz's number there; null when the list holds
    // its own.
    const ReadAttempts* viewedReading() const { return places_ ? reading_.get() : nullptr; }
    uint32_t viewedQuiz() const { return quiz_; }

    // For walking a list in order; each step gives an attempt as a value.
    class const_iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = attempt;
        using difference_type = std::ptrdiff_t;
        using reference = attempt;
        using pointer = void;
        const_iterator(const AttemptList* list, size_t at) : list_(list), at_(at) {}
        attempt operator*() const { return (*list_)[at_]; }
        const_iterator& operator++()
        {
            ++at_;
            return *this;
        }
        friend bool operator==(const_iterator a, const_iterator b) { return a.at_ == b.at_; }

    private:
        const AttemptList* list_;
        size_t at_;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, count_}; }

private:
    std::shared_ptr<const ReadAttempts> reading_; // kept even by a list of its own: its dates view the text
    const uint32_t* places_ = nullptr;            // the viewed places; null when the attempts are own_
    size_t count_ = 0;
    uint32_t quiz_ = 0;
    std::vector<attempt> own_;
};

// All attempts at one quiz. The statistics texts are filled by CalcStats.
struct quizHistory {
    std::string name; // the spelling of the first record read for this quiz
    std::string highest;
    std::string highestDate;
    std::string lowest;
    std::string lowestDate;
    std::string average;
    int32_t attemptCount = 0;
    AttemptList attempts;

    // Copies made by AddAttempt, which its attempts view, shared by every copy of the quiz so that each
    // copy stands on its own; a deque never moves them.
    std::shared_ptr<std::deque<std::string>> addedTexts;
};

// What a reading of the file produced. When the reading stopped at a record that is incomplete or has a
// bad count, unreadTail holds the file's bytes from that record's first line to the end, so a rewrite
// can put them back unchanged instead of destroying history that was merely not understood.
struct PerformanceReading {
    std::vector<quizHistory> quizzes;
    std::string unreadTail;
};

// Orders quiz names after upper-casing a to z, byte by byte as unsigned values, a prefix first.
int CompareQuizNames(std::string_view a, std::string_view b);

// A count line: decimal digits (at least one), optionally one leading minus sign, value 0 to 2147483647.
bool ParseCount(std::string_view line, int32_t& value);

// Sets total and score, then adds the attempt to the quiz of that name (ignoring the case of a to z),
// creating the quiz at its sorted place, spelled as given, when it is new. The attempt's date is copied
// into the quiz, so it may view any text that lives until the call returns.
void AddAttempt(std::vector<quizHistory>& quizzes, const std::string& name, attempt entry);

// Reads records until the end or the first record with a missing field or an invalid count. Lines end
// with CR LF, CR or LF; empty lines are skipped. Grouping gives the same list as AddAttempt record by
// record, without its cost of inserting into a long list. The quizzes keep a copy of the text.
PerformanceReading ReadPerformanceText(std::string_view text);
// The same for a file, read under its lock (FileLock); a file that cannot be read whole (missing, not a
// regular file, unreadable, over 1 GiB) reads as an empty history.
PerformanceReading ReadPerformanceFile(const std::string& path);

// The file's contents for a list: each quiz's attempts in order, four CR LF lines per attempt.
std::string PerformanceRecordsText(const std::vector<quizHistory>& quizzes);

// Replaces the file by the records of the list followed by unreadTail, as ReplaceFile does (a link stays
// and its file is replaced; a read-only file is not), under the file's lock. On any failure the old file
// is left as it was and false returned.
bool RewritePerformanceFile(const std::string& path, const std::vector<quizHistory>& quizzes,
                            std::string_view unreadTail);

// Removes the quiz called name (ignoring the case of a to z) from the file as it is now, rewriting it
// from a reading made under the file's lock: attempts another instance added since the caller's own
// reading stay. False, the file left as it was, when another holder keeps the lock, the file is there
// but cannot be read whole, or it cannot be replaced (a read-only file is not).
bool ResetPerformanceQuiz(const std::string& path, const std::string& name);

// The widest processor instructions a reading may use, where the processor has them; for tests, which
// compare every width the processor offers. Readings give the same result at every width.
enum class PerformanceScanWidth { Portable, Avx2, Avx512 };
void LimitPerformanceScanWidth(PerformanceScanWidth widest);

// The user data folder followed by "performance.dat".
std::string PerformanceDataPath();
