#include "performance/core/PerformanceFile.h"

#include "framework/fwkFile.h"
#include "framework/fwkUtilities.h"
#include "framework/fwkPercentText.h"
#include "performance/core/PerformanceScan.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <limits>
#include <ostream>
#include <unordered_set>
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define ZEB_WIDE_SCANS 1
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

// The record scanner, built once for every processor level it has code for; the widest one the
// processor runs is chosen when a file is read.
namespace {
namespace portable_scan {
#define ZEB_SCAN_LEVEL 0
#include "performance/core/PerformanceRecordScan.inc"
#undef ZEB_SCAN_LEVEL
} // namespace portable_scan

#if ZEB_WIDE_SCANS
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,bmi,bmi2,popcnt,lzcnt,aes"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,bmi,bmi2,popcnt,lzcnt,aes")
#endif
namespace avx2_scan {
#define ZEB_SCAN_LEVEL 1
#include "performance/core/PerformanceRecordScan.inc"
#undef ZEB_SCAN_LEVEL
} // namespace avx2_scan
#if defined(__clang__)
#pragma clang attribute pop
#pragma clang attribute push(__attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi2,avx2,bmi,bmi2,popcnt,lzcnt,aes"))), apply_to = function)
#else
#pragma GCC pop_options
#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw,avx512vl,avx512vbmi2,avx2,bmi,bmi2,popcnt,lzcnt,aes")
#endif
namespace avx512_scan {
#define ZEB_SCAN_LEVEL 2
#include "performance/core/PerformanceRecordScan.inc"
#undef ZEB_SCAN_LEVEL
} // namespace avx512_scan
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif
} // namespace

struct PerformanceTextStore {
    std::unique_ptr<char[]> bytes; // the text, then scanPadding zero bytes, so the text can be scanned
    size_t size = 0;
    std::unordered_set<std::string> scores; // each score text of the reading once; a node never moves
    ReadAttempts attempts;                  // viewing the two above
    std::string_view text() const { return {bytes.get(), size}; }
};

namespace {

unsigned char upperAscii(unsigned char c) { return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c; }

std::unique_ptr<char[]> paddedBuffer(size_t size) { return std::make_unique_for_overwrite<char[]>(size + scanPadding); }

// A store for `size` bytes of text already in `bytes` (made by paddedBuffer for at least that size).
std::shared_ptr<PerformanceTextStore> storeOf(std::unique_ptr<char[]> bytes, size_t size)
{
    std::memset(bytes.get() + size, 0, scanPadding);
    auto store = std::make_shared<PerformanceTextStore>();
    store->bytes = std::move(bytes);
    store->size = size;
    return store;
}

// Differs from reading to reading (the store's address, the clock), so a file cannot be prepared to
// collide in the name table.
uint64_t hashSeed(const void* salt)
{
    const auto now = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
    return (uint64_t(reinterpret_cast<uintptr_t>(salt)) * 0x9E3779B97F4A7C15ull) ^ now;
}

PerformanceScanWidth widestScan = PerformanceScanWidth::Avx512;

template <class Index>
void scanRecords(const char* bytes, size_t size, uint64_t seed, PairNumbers& pairs, ScannedRecords<Index>& scanned)
{
#if ZEB_WIDE_SCANS
    static const bool hasAvx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
                                __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt") &&
                                __builtin_cpu_supports("aes");
    static const bool hasAvx512 = hasAvx2 && __builtin_cpu_supports("avx512f") &&
                                  __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl") &&
                                  __builtin_cpu_supports("avx512vbmi2");
    if (hasAvx512 && widestScan >= PerformanceScanWidth::Avx512)
        return avx512_scan::scanRecords(bytes, size, seed, pairs, scanned);
    if (hasAvx2 && widestScan >= PerformanceScanWidth::Avx2)
        return avx2_scan::scanRecords(bytes, size, seed, pairs, scanned);
#endif
    portable_scan::scanRecords(bytes, size, seed, pairs, scanned);
}

// The quizzes' numbers in the order of their upper-cased names: sorted by their first sixteen bytes,
// which nearly always decide, a byte at a time from the last (a radix sort: no comparison to mispredict,
// and the bytes every name shares, such as a common first word, cost nothing), then each run of names
// that share those bytes by the whole name.
template <class Index>
std::vector<Index> nameOrder(const QuizNames& names)
{
    struct Keyed {
        std::pair<uint64_t, uint64_t> key; // the first sixteen bytes as numbers that order as they do
        Index quiz;
        unsigned byte(size_t at) const
        {
            return unsigned(((at < 8 ? key.first : key.second) >> (56 - 8 * (at % 8))) & 0xFF);
        }
    };
    const size_t count = names.count();
    std::vector<Keyed> keyed(count), sorted(count);
    std::vector<std::array<size_t, 256>> tallies(16, std::array<size_t, 256>{}); // of every byte value, by place
    for (size_t quiz = 0; quiz < count; ++quiz) {
        keyed[quiz] = {names.orderKey(quiz), Index(quiz)};
        for (size_t at = 0; at < 16; ++at)
            ++tallies[at][keyed[quiz].byte(at)];
    }
    for (size_t at = 16; at-- > 0 && count > 0;) {
        std::array<size_t, 256>& tally = tallies[at];
        if (tally[keyed[0].byte(at)] == count)
            continue; // every name has this byte
        size_t next = 0;
        for (size_t& slot : tally)
            next += std::exchange(slot, next);
        for (const Keyed& entry : keyed)
            sorted[tally[entry.byte(at)]++] = entry;
        keyed.swap(sorted);
    }
    auto byName = [&names](const Keyed& a, const Keyed& b) {
        return names.upperName(a.quiz) < names.upperName(b.quiz);
    };
    for (auto run = keyed.begin(); run != keyed.end();) {
        const auto end = std::find_if(run, keyed.end(), [&run](const Keyed& entry) { return entry.key != run->key; });
        std::sort(run, end, byName);
        run = end;
    }
    std::vector<Index> order(count);
    for (size_t place = 0; place < count; ++place)
        order[place] = keyed[place].quiz;
    return order;
}

// The places of the attempts in reading order, grouped by quiz number: each quiz's attempts stay in
// reading order. Returns where each quiz's places start.
std::vector<uint32_t> groupPlaces(ReadAttempts& read)
{
    std::vector<uint32_t> firstPlace(read.figures.size());
    uint32_t next = 0;
    for (size_t quiz = 0; quiz < read.figures.size(); ++quiz) {
        firstPlace[quiz] = next;
        next += uint32_t(read.figures[quiz].attempts());
    }
    std::vector<uint32_t> cursor = firstPlace;
    read.places.resize(read.quizOf.size());
    uint32_t* const places = read.places.data();
    const uint32_t* const quizOf = read.quizOf.data();
    for (uint32_t place = 0; place < read.places.size(); ++place)
        places[cursor[quizOf[place]]++] = place;
    return firstPlace;
}

// Index holds every offset into the text.
template <class Index>
PerformanceReading readStoreWith(const std::shared_ptr<PerformanceTextStore>& store)
{
    PerformanceReading reading;
    const std::string_view text = store->text();
    ScannedRecords<Index> scanned;
    ReadAttempts& read = store->attempts;
    const uint64_t seed = hashSeed(store.get());
    PairNumbers pairs(read, store->scores, seed);
    scanRecords(text.data(), text.size(), seed, pairs, scanned);
    pairs.makeSmallScores();
    if (scanned.unreadFrom != scanned.noTail)
        reading.unreadTail = std::string(text.substr(scanned.unreadFrom));

    read.dates = std::move(scanned.dates);
    read.pairs = std::move(scanned.pairs);
    read.quizOf = std::move(scanned.quizOf);
    read.quizCount = scanned.names.count();
    read.figures = std::move(scanned.figures);
    const std::vector<uint32_t> firstPlace = groupPlaces(read);
    const std::shared_ptr<const ReadAttempts> shared(store, &read);

    const std::vector<uint32_t> order = nameOrder<uint32_t>(scanned.names);
    reading.quizzes.resize(order.size());
    for (size_t sorted = 0; sorted < order.size(); ++sorted) {
        const uint32_t number = order[sorted];
        quizHistory& quiz = reading.quizzes[sorted];
        quiz.name = std::string(scanned.names.firstSpelling(number));
        const size_t attempts = read.figures[number].attempts();
        quiz.attemptCount = static_cast<int32_t>(attempts);
        quiz.attempts = AttemptList(shared, number, read.places.data() + firstPlace[number], attempts);
    }
    return reading;
}

PerformanceReading readStore(const std::shared_ptr<PerformanceTextStore>& store)
{
    if (store->size < std::numeric_limits<uint32_t>::max())
        return readStoreWith<uint32_t>(store);
    return readStoreWith<uint64_t>(store);
}

// The history is read whole; a larger file is not read at all rather than read in part.
constexpr size_t kMaxHistoryBytes = size_t(1) << 30;

// The whole file in a store; null when it cannot be read whole, result telling why.
std::shared_ptr<PerformanceTextStore> readWholeFile(const std::string& path, FileReadResult& result)
{
    std::string content;
    result = ReadWholeFile(path, kMaxHistoryBytes, content);
    if (result != FileReadResult::Ok)
        return nullptr;
    std::unique_ptr<char[]> bytes = paddedBuffer(content.size());
    std::memcpy(bytes.get(), content.data(), content.size());
    return storeOf(std::move(bytes), content.size());
}

} // namespace

std::ostream& operator<<(std::ostream& out, AttemptText text) { return out << std::string_view(text); }
std::ostream& operator<<(std::ostream& out, ScoreText text) { return out << std::string_view(text); }

int CompareQuizNames(std::string_view a, std::string_view b)
{
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        const unsigned char ua = upperAscii(static_cast<unsigned char>(a[i]));
        const unsigned char ub = upperAscii(static_cast<unsigned char>(b[i]));
        if (ua != ub)
            return ua < ub ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool ParseCount(std::string_view line, int32_t& value)
{
    const bool negative = !line.empty() && line.front() == '-';
    if (negative)
        line.remove_prefix(1);
    if (line.empty())
        return false;
    int64_t number = 0;
    for (char c : line) {
        if (c < '0' || c > '9')
            return false;
        number = number * 10 + (c - '0');
        if (number > std::numeric_limits<int32_t>::max())
            return false;
    }
    if (negative && number != 0)
        return false;
    value = static_cast<int32_t>(number);
    return true;
}

void AddAttempt(std::vector<quizHistory>& quizzes, const std::string& name, attempt entry)
{
    entry.total = uint32_t(entry.correct) + uint32_t(entry.incorrect);
    // Copied before the list changes: the date may view text that moves with it.
    std::string date(entry.date);
    std::string score = PercentageText(AttemptPercentage(entry.correct, entry.incorrect));
    // The list is sorted and its names distinct, so the first entry not below the name is the quiz's
    // entry or the place where a new one belongs.
    auto place = std::lower_bound(quizzes.begin(), quizzes.end(), name, [](const quizHistory& quiz, const std::string& n) {
        return CompareQuizNames(quiz.name, n) < 0;
    });
    if (place == quizzes.end() || CompareQuizNames(place->name, name) != 0) {
        quizHistory quiz;
        quiz.name = name;
        place = quizzes.insert(place, std::move(quiz));
    }
    if (!place->addedTexts)
        place->addedTexts = std::make_shared<std::deque<std::string>>();
    entry.date = place->addedTexts->emplace_back(std::move(date));
    entry.score = place->addedTexts->emplace_back(std::move(score));
    place->attempts.push_back(entry);
    ++place->attemptCount;
}

std::string_view ReadAttempts::dateAt(size_t place) const
{
    // A date line ends at the first CR or LF, which the records after it always bring.
    const char* const date = dates[place];
    size_t length = 0;
    while (date[length] != '\r' && date[length] != '\n')
        ++length;
    return {date, length};
}

attempt ReadAttempts::at(size_t place) const
{
    const uint32_t pair = pairs[place];
    const auto [correct, incorrect] = countsOf(pair);
    const char* const score = pair < firstLargePair ? smallScores[pair] : largePairs[pair - firstLargePair].score;
    return {dateAt(place), correct, incorrect, uint32_t(correct) + uint32_t(incorrect), score};
}

void AttemptList::push_back(const attempt& entry)
{
    if (places_) {
        own_.reserve(count_ + 1);
        for (size_t i = 0; i < count_; ++i)
            own_.push_back(reading_->at(places_[i]));
        places_ = nullptr;
    }
    own_.push_back(entry);
    count_ = own_.size();
}

PerformanceReading ReadPerformanceText(std::string_view text)
{
    std::unique_ptr<char[]> bytes = paddedBuffer(text.size());
    if (!text.empty())
        std::memcpy(bytes.get(), text.data(), text.size());
    return readStore(storeOf(std::move(bytes), text.size()));
}

PerformanceReading ReadPerformanceFile(const std::string& path)
{
    std::shared_ptr<PerformanceTextStore> store;
    {
        // Unlocked, the reading could take in half of a record being appended. Read all the same when the
        // lock cannot be had: a replacement is a rename, which no reading sees half done.
        const FileLock lock(path, FileLock::Shared);
        FileReadResult result;
        store = readWholeFile(path, result);
    }
    if (!store)
        return {};
    return readStore(store);
}
std::string PerformanceRecordsText(const std::vector<quizHistory>& quizzes)
{
    std::string text;
    auto appendLine = [&text](std::string_view line) {
        text.append(line);
        text.append("\r\n");
    };
    auto appendCount = [&appendLine](int32_t count) {
        char digits[16];
        const auto result = std::to_chars(digits, digits + sizeof digits, count);
        appendLine(std::string_view(digits, static_cast<size_t>(result.ptr - digits)));
    };
    for (const quizHistory& quiz : quizzes) {
        for (const attempt& entry : quiz.attempts) {
            appendLine(quiz.name);
            appendLine(entry.date);
            appendCount(entry.correct);
            appendCount(entry.incorrect);
        }
    }
    return text;
}

bool RewritePerformanceFile(const std::string& path, const std::vector<quizHistory>& quizzes,
                            std::string_view unreadTail)
{
    std::string contents = PerformanceRecordsText(quizzes);
    contents.append(unreadTail);

    const FileLock lock(path, FileLock::Exclusive);
    return lock.state() != FileLock::State::Busy && ReplaceFile(path, contents);
}

bool ResetPerformanceQuiz(const std::string& path, const std::string& name)
{
    // Where the folder cannot be locked at all, the reset goes on as it would without other instances.
    const FileLock lock(path, FileLock::Exclusive);
    if (lock.state() == FileLock::State::Busy)
        return false;
    FileReadResult result;
    const std::shared_ptr<PerformanceTextStore> store = readWholeFile(path, result);
    // A history that is there but cannot be read is not replaced by what little is known of it.
    if (result != FileReadResult::Ok && result != FileReadResult::Missing)
        return false;
    PerformanceReading reading = store ? readStore(store) : PerformanceReading{};
    std::erase_if(reading.quizzes,
                  [&name](const quizHistory& quiz) { return CompareQuizNames(quiz.name, name) == 0; });
    std::string contents = PerformanceRecordsText(reading.quizzes);
    contents.append(reading.unreadTail);
    return ReplaceFile(path, contents);
}

std::string PerformanceDataPath() { return GetUserDataFolder() + "performance.dat"; }

void LimitPerformanceScanWidth(PerformanceScanWidth widest) { widestScan = widest; }
