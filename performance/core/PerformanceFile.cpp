#include "performance/core/PerformanceFile.h"

#include "framework/fwkFile.h"
#include "framework/fwkLines.h"
#include "framework/fwkPercentText.h"
#include "framework/fwkText.h"
#include "framework/fwkUtilities.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <map>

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
        !ParseCount(correct, record.correct) || !readField(lines, incorrect, fieldStart) ||
        !ParseCount(incorrect, record.incorrect))
        return RecordRead::Unreadable;
    return RecordRead::Complete;
}

// Adds an attempt at the end of the quiz's list, its date at the end of the quiz's dates.
void appendAttempt(quizHistory& quiz, std::string_view date, int32_t correct, int32_t incorrect)
{
    quiz.attempts.push_back({correct, incorrect, uint32_t(quiz.dates.size()), uint32_t(date.size())});
    quiz.dates.append(date);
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
    if (text.size() > kMaxHistoryBytes)
        return reading; // offsets into the dates are 32 bits wide
    // Two passes, so that every list is made at its final size: memory stays a small multiple of the
    // file however short its lines, where lists grown as they fill would hold up to three times their
    // contents while growing.
    //
    // First, each complete record's quiz, numbered in order of first appearance and found by upper-cased
    // name in a tree whose order is the list's order (a tree, not a hash table: no file of made-up names
    // can make its lookups slow, as colliding hashes could), with each quiz's attempts and date bytes.
    struct QuizTally {
        std::string_view name; // as the quiz's first record spells it
        uint32_t attempts = 0;
        size_t dateBytes = 0;
        uint32_t place = 0; // in the sorted list
    };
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
                // Kept for a rewrite to put back: history that is not understood is not destroyed.
                reading.unreadTail = std::string(text.substr(recordStart));
                break;
            }
            upperName.assign(record.name);
            for (char& c : upperName)
                c = UpperAscii(c);
            const auto [found, added] = quizByName.try_emplace(upperName, uint32_t(tallies.size()));
            if (added)
                tallies.push_back({record.name});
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
    return reading;
}

PerformanceReading ReadPerformanceFile(const std::string& path)
{
    std::string text;
    {
        // Unlocked, the reading could take in half of a record being appended. Read all the same when the
        // lock cannot be had: a replacement is a rename, which no reading sees half done.
        const FileLock lock(path, FileLock::Shared);
        if (ReadWholeFile(path, kMaxHistoryBytes, text) != FileReadResult::Ok)
            return {};
    }
    return ReadPerformanceText(text);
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

bool ResetPerformanceQuiz(const std::string& path, const std::string& name)
{
    // Where the folder cannot be locked at all, the reset goes on as it would without other instances.
    const FileLock lock(path, FileLock::Exclusive);
    if (lock.state() == FileLock::State::Busy)
        return false;
    std::string text;
    const FileReadResult result = ReadWholeFile(path, kMaxHistoryBytes, text);
    // A history that is there but cannot be read whole is not replaced by what little is known of it.
    if (result != FileReadResult::Ok && result != FileReadResult::Missing)
        return false;
    PerformanceReading reading = ReadPerformanceText(text);
    text = std::string();
    std::erase_if(reading.quizzes,
                  [&name](const quizHistory& quiz) { return CompareQuizNames(quiz.name, name) == 0; });
    std::string contents = PerformanceRecordsText(reading.quizzes);
    contents.append(reading.unreadTail);
    return ReplaceFile(path, contents);
}

std::string PerformanceDataPath() { return GetUserDataFolder() + "performance.dat"; }
