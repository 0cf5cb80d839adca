#include "performance/core/PerformanceFile.h"

#include "framework/fwkFile.h"
#include "framework/fwkLines.h"
#include "framework/fwkLog.h"
#include "framework/fwkPercentText.h"
#include "framework/fwkText.h"
#include "framework/fwkUtilities.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <map>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The history is read whole; a larger file is not read at all rather than read in part.
constexpr size_t kMaxHistoryBytes = size_t(1) << 30;

// A field is the next line that is not empty (a line of blanks is not empty). False when the text ends
// first; otherwise start is where the field's line begins.
bool readField(LineSplitter& lines, std::string_view& field, size_t& start)
{
    while (!lines.AtEnd()) {
        start = lines.Position();
        field = lines.Next();
        if (!field.empty())
            return true;
    }
    return false;
}

// One record's four fields as they stand in the text.
struct RecordFields {
    std::string_view name;
    std::string_view date;
    int32_t correct = 0;
    int32_t incorrect = 0;
};

enum class RecordRead { Complete, End, Unreadable };

// Reads the next record: End when no name line is left, Unreadable when a field is missing or a count
// is invalid. recordStart is where the record's name line begins.
RecordRead readRecord(LineSplitter& lines, RecordFields& record, size_t& recordStart)
{
    size_t fieldStart = 0;
    std::string_view correct, incorrect;
    if (!readField(lines, record.name, recordStart))
        return RecordRead::End;
    if (!readField(lines, record.date, fieldStart) || !readField(lines, correct, fieldStart) ||
        !ParseCountText(correct, record.correct) || !readField(lines, incorrect, fieldStart) ||
        !ParseCountText(incorrect, record.incorrect))
        return RecordRead::Unreadable;
    return RecordRead::Complete;
}

// Adds an attempt at the end of the quiz's list, its date at the end of the quiz's dates.
void appendAttempt(quizHistory& quiz, std::string_view date, int32_t correct, int32_t incorrect)
{
    quiz.attempts.push_back({correct, incorrect, uint32_t(quiz.dates.size()), uint32_t(date.size())});
    quiz.dates.append(date);
}


// A reading may cost a few times its text, and whatever the text at least enough for any real history:
// what a quiz list costs beyond that is no history anyone made, and is refused before it is built.
constexpr size_t kReadingBudgetFactor = 4;
constexpr size_t kMinReadingBudget = size_t(64) << 20;
// What one quiz costs besides its name: its entry in the list, its node and tally while the records are
// grouped, and its line in the window's list.
constexpr size_t kGroupingNodeBytes = 96;
constexpr size_t kListLineBytes = 256;

// One quiz while the records are grouped.
struct QuizTally {
    std::string_view name; // as the quiz's first record spells it
    uint32_t attempts = 0;
    size_t dateBytes = 0;
    uint32_t place = 0; // in the sorted list
};

constexpr size_t kQuizBytes = sizeof(quizHistory) + sizeof(QuizTally) + kGroupingNodeBytes + kListLineBytes;
// Every copy of a name the reading and the window's list hold (the list's is two bytes a character).
constexpr size_t kQuizNameCopies = 5;
constexpr size_t kRecordBytes = sizeof(attempt) + sizeof(uint32_t);

// Groups the complete records of text (at most 1 GiB) into quizzes, returning where the unread rest
// begins (text.size() when there is none). A text whose list would cost more than its budget leaves
// quizzes empty and state TooLarge.
size_t groupRecords(std::string_view text, PerformanceReading& reading)
{
    // Two passes, so that every list is made at its final size: memory stays a small multiple of the
    // file however short its lines, where lists grown as they fill would hold up to three times their
    // contents while growing.
    //
    // First, each complete record's quiz, numbered in order of first appearance and found by upper-cased
    // name in a tree whose order is the list's order (a tree, not a hash table: no file of made-up names
    // can make its lookups slow, as colliding hashes could), with each quiz's attempts and date bytes.
    const size_t budget = std::max(kMinReadingBudget, kReadingBudgetFactor * text.size());
    size_t cost = 0;
    size_t tailStart = text.size();
    std::vector<QuizTally> tallies;
    std::vector<uint32_t> recordQuizzes;
    {
        std::map<std::string, uint32_t> quizByName;
        std::string upperName; // one buffer for every lookup, so a lookup allocates nothing
        LineSplitter lines(text);
        for (;;) {
            RecordFields record;
            size_t recordStart = 0;
            const RecordRead read = readRecord(lines, record, recordStart);
            if (read == RecordRead::End)
                break;
            if (read == RecordRead::Unreadable) {
                tailStart = recordStart;
                break;
            }
            upperName.assign(record.name);
            for (char& c : upperName)
                c = UpperAscii(c);
            const auto [found, added] = quizByName.try_emplace(upperName, uint32_t(tallies.size()));
            if (added) {
                tallies.push_back({record.name});
                cost += kQuizBytes + kQuizNameCopies * record.name.size();
            }
            cost += kRecordBytes + record.date.size();
            if (cost > budget) {
                reading.state = HistoryReadState::TooLarge;
                return text.size();
            }
            QuizTally& tally = tallies[found->second];
            ++tally.attempts;
            tally.dateBytes += record.date.size();
            recordQuizzes.push_back(found->second);
        }
        reading.quizzes.resize(tallies.size());
        uint32_t place = 0;
        for (const auto& [upper, number] : quizByName) {
            QuizTally& tally = tallies[number];
            tally.place = place++;
            quizHistory& quiz = reading.quizzes[tally.place];
            quiz.name = std::string(tally.name);
            quiz.attemptCount = int32_t(tally.attempts);
            quiz.attempts.reserve(tally.attempts);
            quiz.dates.reserve(tally.dateBytes);
        }
    }
    // Then the same records again, each into its quiz.
    LineSplitter lines(text);
    for (const uint32_t number : recordQuizzes) {
        RecordFields record;
        size_t recordStart = 0;
        readRecord(lines, record, recordStart);
        appendAttempt(reading.quizzes[tallies[number].place], record.date, record.correct, record.incorrect);
    }
    return tailStart;
}

// Reads the records of text into reading (see ReadPerformanceText), leaving its unreadTail alone, and
// returns where the unread rest begins: text.size() when there is none or nothing could be read.
size_t readRecords(std::string_view text, PerformanceReading& reading)
{
    if (text.size() > kMaxHistoryBytes) { // offsets into the dates are 32 bits wide
        reading.state = HistoryReadState::TooLarge;
        return text.size();
    }
    try {
        return groupRecords(text, reading);
    } catch (const std::bad_alloc&) {
        reading = {};
        reading.state = HistoryReadState::NoMemory;
        return text.size();
    }
}

enum class HistoryBytes { Ok, Missing, Unusable, TooLarge, NoMemory };

// Reads the file whole. Room for its bytes is made first, so that a history the memory cannot hold is
// told from one that cannot be read.
HistoryBytes readHistoryBytes(const std::string& path, std::string& text)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
        if (info.st_size < 0 || uint64_t(info.st_size) > kMaxHistoryBytes)
            return HistoryBytes::TooLarge;
        try {
            text.reserve(size_t(info.st_size) + 1);
        } catch (const std::bad_alloc&) {
            return HistoryBytes::NoMemory;
        }
    }
    switch (ReadWholeFile(path, kMaxHistoryBytes, text)) {
    case FileReadResult::Ok:
        return HistoryBytes::Ok;
    case FileReadResult::Missing:
        return HistoryBytes::Missing;
    case FileReadResult::TooLarge:
        return HistoryBytes::TooLarge;
    default:
        return HistoryBytes::Unusable;
    }
}

// Writes the unread rest of the history at path into a new file beside it, never over an earlier one.
// The new file's path, or nothing when it could not be written.
std::string moveUnreadRestAside(const std::string& path, std::string_view rest)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    struct stat existing {};
    for (int copy = 1; copy <= 1000; ++copy) {
        const std::string aside = UnreadRestPath(path, local, copy);
        if (::lstat(aside.c_str(), &existing) == 0)
            continue;
        if (WriteNewFile(aside, rest))
            return aside;
        if (::lstat(aside.c_str(), &existing) != 0) // not a name taken meanwhile: the write itself failed
            return {};
    }
    return {};
}

// Under the file's lock: reads the file as it is now, lets recordsOf make the new records from the
// quizzes read, moves the unread rest aside and replaces the file by the records.
template <typename RecordsOf>
HistoryRewrite rewriteFromCurrentReading(const std::string& path, RecordsOf recordsOf)
{
    HistoryRewrite rewrite;
    // Where the folder cannot be locked at all, the rewrite goes on as it would without other instances.
    const FileLock lock(path, FileLock::Exclusive);
    if (lock.state() == FileLock::State::Busy)
        return rewrite;
    try {
        std::string text;
        const HistoryBytes read = readHistoryBytes(path, text);
        if (read == HistoryBytes::NoMemory)
            throw std::bad_alloc();
        // A history that is there but cannot be read whole is not replaced by what little is known of it.
        if (read != HistoryBytes::Ok && read != HistoryBytes::Missing)
            return rewrite;
        PerformanceReading reading;
        const size_t tailStart = readRecords(text, reading);
        if (reading.state == HistoryReadState::NoMemory)
            throw std::bad_alloc();
        if (reading.state != HistoryReadState::Read)
            return rewrite;
        if (tailStart < text.size()) {
            rewrite.unreadFile = moveUnreadRestAside(path, std::string_view(text).substr(tailStart));
            if (rewrite.unreadFile.empty())
                return rewrite;
        }
        std::string().swap(text);
        const std::string records = recordsOf(reading.quizzes);
        reading = {};
        if (!ReplaceFile(path, records)) {
            if (!rewrite.unreadFile.empty())
                ::unlink(rewrite.unreadFile.c_str());
            rewrite.unreadFile.clear();
            return rewrite;
        }
    } catch (const std::bad_alloc&) {
        if (!rewrite.unreadFile.empty())
            ::unlink(rewrite.unreadFile.c_str());
        rewrite.unreadFile.clear();
        rewrite.outcome = HistoryRewrite::Outcome::NoMemory;
        return rewrite;
    }
    rewrite.outcome = HistoryRewrite::Outcome::Done;
    if (!rewrite.unreadFile.empty())
        WriteLog("The performance history could not be read past a damaged record; the rest of it was moved "
                 "unchanged to " + rewrite.unreadFile);
    return rewrite;
}

} // namespace

int CompareQuizNames(std::string_view a, std::string_view b)
{
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        const auto ua = static_cast<unsigned char>(UpperAscii(a[i]));
        const auto ub = static_cast<unsigned char>(UpperAscii(b[i]));
        if (ua != ub)
            return ua < ub ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

std::string attempt::score() const { return PercentageText(AttemptPercentage(correct, incorrect)); }

void AddAttempt(std::vector<quizHistory>& quizzes, const std::string& name, std::string_view date, int32_t correct,
                int32_t incorrect)
{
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
    appendAttempt(*place, date, correct, incorrect);
    ++place->attemptCount;
}

PerformanceReading ReadPerformanceText(std::string_view text)
{
    PerformanceReading reading;
    const size_t tailStart = readRecords(text, reading);
    try {
        reading.unreadTail.assign(text.substr(tailStart));
    } catch (const std::bad_alloc&) {
        reading = {};
        reading.state = HistoryReadState::NoMemory;
    }
    return reading;
}

PerformanceReading ReadPerformanceFile(const std::string& path)
{
    PerformanceReading reading;
    std::string text;
    {
        // Unlocked, the reading could take in half of a record being appended. Read all the same when the
        // lock cannot be had: a replacement is a rename, which no reading sees half done.
        const FileLock lock(path, FileLock::Shared);
        const HistoryBytes read = readHistoryBytes(path, text);
        if (read == HistoryBytes::TooLarge || read == HistoryBytes::NoMemory) {
            reading.state = read == HistoryBytes::TooLarge ? HistoryReadState::TooLarge : HistoryReadState::NoMemory;
            return reading;
        }
        if (read != HistoryBytes::Ok)
            return reading;
    }
    const size_t tailStart = readRecords(text, reading);
    if (tailStart < text.size()) {
        // Moved to the front of the text rather than copied: the rest can be most of the file.
        text.erase(0, tailStart);
        reading.unreadTail = std::move(text);
    }
    return reading;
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
            appendLine(quiz.date(entry));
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

HistoryRewrite ResetPerformanceQuiz(const std::string& path, const std::string& name)
{
    return rewriteFromCurrentReading(path, [&name](std::vector<quizHistory>& read) {
        std::erase_if(read, [&name](const quizHistory& quiz) { return CompareQuizNames(quiz.name, name) == 0; });
        return PerformanceRecordsText(read);
    });
}

HistoryRewrite RewritePerformanceHistory(const std::string& path, const std::vector<quizHistory>& quizzes)
{
    return rewriteFromCurrentReading(path, [&quizzes](std::vector<quizHistory>& read) {
        read = {}; // only its unread rest counts here
        return PerformanceRecordsText(quizzes);
    });
}

std::string UnreadRestPath(const std::string& path, const std::tm& when, int copy)
{
    char stamp[32];
    const size_t length = std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &when);
    std::string name = path + ".unread-" + std::string(stamp, length);
    if (copy > 1)
        name += '-' + std::to_string(copy);
    return name;
}

std::string PerformanceDataPath() { return GetUserDataFolder() + "performance.dat"; }
