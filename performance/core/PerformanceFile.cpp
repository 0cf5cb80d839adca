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

void setTotalAndScore(attempt& entry)
{
    entry.total = uint32_t(entry.correct) + uint32_t(entry.incorrect);
    entry.score = PercentageText(AttemptPercentage(entry.correct, entry.incorrect));
}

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

// The score texts of one reading. Nearly every attempt counts fewer than 64 correct and 64 incorrect
// answers, and the same pair always gives the same text, so each such text is formatted once and copied
// after that; larger counts are formatted each time.
class ScoreTexts {
public:
    const std::string& Of(int32_t correct, int32_t incorrect)
    {
        if (correct < 0 || incorrect < 0 || correct >= kSmallCount || incorrect >= kSmallCount) {
            other_ = PercentageText(AttemptPercentage(correct, incorrect));
            return other_;
        }
        std::string& text = small_[size_t(correct) * kSmallCount + size_t(incorrect)];
        if (text.empty()) // a formatted text never is
            text = PercentageText(AttemptPercentage(correct, incorrect));
        return text;
    }

private:
    static constexpr int32_t kSmallCount = 64;
    std::vector<std::string> small_ = std::vector<std::string>(size_t(kSmallCount) * kSmallCount);
    std::string other_;
};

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

void AddAttempt(std::vector<quizHistory>& quizzes, const std::string& name, attempt entry)
{
    setTotalAndScore(entry);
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
    place->attempts.push_back(std::move(entry));
    ++place->attemptCount;
}

PerformanceReading ReadPerformanceText(std::string_view text)
{
    PerformanceReading reading;
    // The quizzes in order of first appearance, found by their upper-cased names; the map's order is
    // the list's order. The map holds only numbers, so it stays small enough to be searched quickly, and
    // it is a tree: no file of made-up names can make its lookups slow, as colliding hashes could.
    std::vector<quizHistory> quizzes;
    std::map<std::string, size_t> quizByName;
    std::string upperName; // one buffer for every lookup, so a lookup allocates nothing
    ScoreTexts scores;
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
        auto [found, added] = quizByName.try_emplace(upperName, quizzes.size());
        if (added)
            quizzes.emplace_back().name = std::string(record.name);
        // Made in place in its quiz's list: the date is copied once, from the text.
        attempt& entry = quizzes[found->second].attempts.emplace_back();
        entry.date.assign(record.date);
        entry.correct = record.correct;
        entry.incorrect = record.incorrect;
        entry.total = uint32_t(record.correct) + uint32_t(record.incorrect);
        entry.score = scores.Of(record.correct, record.incorrect);
    }
    reading.quizzes.reserve(quizzes.size());
    for (const auto& [upper, number] : quizByName) {
        quizHistory& quiz = reading.quizzes.emplace_back(std::move(quizzes[number]));
        quiz.attemptCount = static_cast<int32_t>(quiz.attempts.size());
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
