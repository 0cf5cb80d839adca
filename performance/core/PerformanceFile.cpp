#include "performance/core/PerformanceFile.h"

#include "framework/fwkUtilities.h"
#include "performance/core/PercentText.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <limits>
#include <numeric>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace {

unsigned char upperAscii(unsigned char c) { return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c; }

std::string upperCased(std::string_view name)
{
    std::string upper(name);
    for (char& c : upper)
        c = static_cast<char>(upperAscii(static_cast<unsigned char>(c)));
    return upper;
}

// Hands out the lines of a text one by one; a line ends at CR LF, CR or LF.
class LineReader {
public:
    explicit LineReader(std::string_view text) : text_(text) {}

    // The next line that is not empty, and the offset where it starts; false at the end of the text.
    bool nextField(std::string_view& line, size_t& start)
    {
        while (pos_ < text_.size()) {
            start = pos_;
            line = nextLine();
            if (!line.empty())
                return true;
        }
        return false;
    }

private:
    // Both line-end bytes lie below 14, which no printable byte does: most words are skipped whole.
    static bool mayHoldLineEnd(uint64_t word)
    {
        constexpr uint64_t ones = 0x0101010101010101ull, highBits = 0x8080808080808080ull;
        return ((word - ones * 14) & ~word & highBits) != 0;
    }

    std::string_view nextLine()
    {
        const size_t begin = pos_;
        size_t end = begin;
        while (end + 8 <= text_.size()) {
            uint64_t word;
            std::memcpy(&word, text_.data() + end, 8);
            if (mayHoldLineEnd(word))
                break;
            end += 8;
        }
        while (end < text_.size() && text_[end] != '\r' && text_[end] != '\n')
            ++end;
        pos_ = end;
        if (pos_ < text_.size()) {
            if (text_[pos_] == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n')
                ++pos_;
            ++pos_;
        }
        return text_.substr(begin, end - begin);
    }

    std::string_view text_;
    size_t pos_ = 0;
};

// Finds the quiz of a name. Nearly every record repeats a spelling already seen, so spellings are
// looked up as they stand first, in an open-addressed table whose spellings are kept together (the
// lookups then stay in a small part of memory instead of reaching back into the whole text); only a
// new spelling is upper-cased to find or found its quiz.
class QuizIndex {
public:
    QuizIndex() : slots_(64) {}

    // name must stay valid as long as the index (names() views the text being read).
    size_t quizOf(std::string_view name)
    {
        const size_t hash = std::hash<std::string_view>{}(name);
        size_t at = hash & (slots_.size() - 1);
        while (slots_[at].quiz != noQuiz) {
            const Slot& slot = slots_[at];
            if (slot.hash == hash && slot.length == name.size() &&
                std::memcmp(spellings_.data() + slot.offset, name.data(), name.size()) == 0)
                return slot.quiz;
            at = (at + 1) & (slots_.size() - 1);
        }
        auto [quiz, inserted] = quizzes_.try_emplace(upperCased(name), firstSpellings_.size());
        if (inserted)
            firstSpellings_.push_back(name);
        slots_[at] = {hash, spellings_.size(), name.size(), quiz->second};
        spellings_.append(name);
        if (++spellingCount_ * 2 > slots_.size())
            grow();
        return quiz->second;
    }

    const std::vector<std::string_view>& names() const { return firstSpellings_; }

private:
    static constexpr size_t noQuiz = std::numeric_limits<size_t>::max();
    struct Slot {
        size_t hash = 0;
        size_t offset = 0; // of the spelling in spellings_
        size_t length = 0;
        size_t quiz = noQuiz;
    };

    void grow()
    {
        std::vector<Slot> old(slots_.size() * 2);
        old.swap(slots_);
        for (const Slot& slot : old) {
            if (slot.quiz == noQuiz)
                continue;
            size_t at = slot.hash & (slots_.size() - 1);
            while (slots_[at].quiz != noQuiz)
                at = (at + 1) & (slots_.size() - 1);
            slots_[at] = slot;
        }
    }

    std::vector<Slot> slots_; // a power of two in size, at most half full
    size_t spellingCount_ = 0;
    std::string spellings_;   // every distinct spelling, one after another
    std::unordered_map<std::string, size_t> quizzes_; // by upper-cased name
    std::vector<std::string_view> firstSpellings_;    // by quiz, in order of first appearance
};

// Percentage texts by count pair: a history holds few distinct pairs, and formatting each once is
// the same text as formatting it every time.
class ScoreTexts {
public:
    ScoreTexts() : slots_(1024) {}

    const std::string& of(int32_t correct, int32_t incorrect)
    {
        Slot& slot = slots_[(uint32_t(correct) * 31u + uint32_t(incorrect)) & (slots_.size() - 1)];
        if (!slot.used || slot.correct != correct || slot.incorrect != incorrect) {
            slot = {true, correct, incorrect, PercentageText(AttemptPercentage(correct, incorrect))};
        }
        return slot.text;
    }

private:
    struct Slot {
        bool used = false;
        int32_t correct = 0;
        int32_t incorrect = 0;
        std::string text;
    };
    std::vector<Slot> slots_;
};

// One record as found in the text, before the quizzes' lists are built at their final size.
struct RecordInText {
    size_t quiz;
    size_t dateStart;
    size_t dateLength;
    int32_t correct;
    int32_t incorrect;
};

void fillTotalAndScore(attempt& entry)
{
    entry.total = int64_t{entry.correct} + int64_t{entry.incorrect};
    entry.score = PercentageText(AttemptPercentage(entry.correct, entry.incorrect));
}

bool readWholeFile(const std::string& path, std::string& bytes)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Read straight into the string, sized by the file plus one byte so the end shows without growing;
    // a file that is not regular or grows while read still reads whole.
    struct stat info {};
    size_t expected = 0;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
        expected = static_cast<size_t>(info.st_size);
    bytes.resize(expected + 1);
    size_t filled = 0;
    bool ok = true;
    for (;;) {
        if (filled == bytes.size())
            bytes.resize(bytes.size() + std::max<size_t>(bytes.size() / 2, 65536));
        const ssize_t got = ::read(fd, bytes.data() + filled, bytes.size() - filled);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            ok = false;
        if (got <= 0)
            break;
        filled += static_cast<size_t>(got);
    }
    bytes.resize(filled);
    ::close(fd);
    return ok;
}

bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

} // namespace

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
    fillTotalAndScore(entry);
    // The list is sorted and its names distinct, so the first entry not below the name is where the
    // documented walk from the front would stop.
    auto place = std::lower_bound(quizzes.begin(), quizzes.end(), name, [](const quizHistory& quiz, const std::string& n) {
        return CompareQuizNames(quiz.name, n) < 0;
    });
    if (place != quizzes.end() && CompareQuizNames(place->name, name) == 0) {
        place->attempts.push_back(std::move(entry));
        ++place->attemptCount;
        return;
    }
    quizHistory quiz;
    quiz.name = name;
    quiz.attemptCount = 1;
    quiz.attempts.push_back(std::move(entry));
    quizzes.insert(place, std::move(quiz));
}

PerformanceReading ReadPerformanceText(std::string_view text)
{
    PerformanceReading reading;
    QuizIndex index;
    std::vector<RecordInText> records;
    // A typical record (name, date, two counts, line ends) takes some 40 bytes; the estimate spares the
    // copies of a growing list without ever reserving more than the text could hold.
    records.reserve(text.size() / 32);
    LineReader reader(text);
    for (;;) {
        std::string_view name, date, correct, incorrect;
        size_t recordStart = 0, dateStart = 0, ignored = 0;
        if (!reader.nextField(name, recordStart))
            break;
        RecordInText record{};
        if (!reader.nextField(date, dateStart) || !reader.nextField(correct, ignored) ||
            !ParseCount(correct, record.correct) || !reader.nextField(incorrect, ignored) ||
            !ParseCount(incorrect, record.incorrect)) {
            reading.unreadTail = std::string(text.substr(recordStart));
            break;
        }
        record.quiz = index.quizOf(name);
        record.dateStart = dateStart;
        record.dateLength = date.size();
        records.push_back(record);
    }

    // The quizzes in name order, each with its records' positions in reading order (a counting sort).
    const std::vector<std::string_view>& names = index.names();
    std::vector<size_t> order(names.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::sort(order.begin(), order.end(),
              [&names](size_t a, size_t b) { return CompareQuizNames(names[a], names[b]) < 0; });
    std::vector<size_t> firstRecord(names.size() + 1, 0);
    for (const RecordInText& record : records)
        ++firstRecord[record.quiz + 1];
    std::partial_sum(firstRecord.begin(), firstRecord.end(), firstRecord.begin());
    std::vector<size_t> grouped(records.size());
    {
        std::vector<size_t> next(firstRecord.begin(), firstRecord.end() - 1);
        for (size_t i = 0; i < records.size(); ++i)
            grouped[next[records[i].quiz]++] = i;
    }

    // Each quiz's list is made at its final size and filled in one go: no attempt is ever moved, and
    // the writes run through memory in order rather than over all the lists at once.
    ScoreTexts scores;
    reading.quizzes.resize(order.size());
    for (size_t sorted = 0; sorted < order.size(); ++sorted) {
        const size_t quizIndex = order[sorted];
        quizHistory& quiz = reading.quizzes[sorted];
        quiz.name = std::string(names[quizIndex]);
        const size_t begin = firstRecord[quizIndex], end = firstRecord[quizIndex + 1];
        quiz.attemptCount = static_cast<int32_t>(end - begin);
        quiz.attempts.resize(end - begin);
        for (size_t i = begin; i < end; ++i) {
            const RecordInText& record = records[grouped[i]];
            attempt& entry = quiz.attempts[i - begin];
            entry.date.assign(text.data() + record.dateStart, record.dateLength);
            entry.correct = record.correct;
            entry.incorrect = record.incorrect;
            entry.total = int64_t{record.correct} + int64_t{record.incorrect};
            entry.score = scores.of(record.correct, record.incorrect);
        }
    }
    return reading;
}

PerformanceReading ReadPerformanceFile(const std::string& path)
{
    std::string bytes;
    if (!readWholeFile(path, bytes))
        return {};
    return ReadPerformanceText(bytes);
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

    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return false;
    // Keep the permissions the file had; mkstemp alone would leave it private to the owner.
    struct stat old {};
    if (::stat(path.c_str(), &old) == 0)
        ::fchmod(fd, old.st_mode & 07777);
    else
        ::fchmod(fd, 0644);
    bool ok = writeAll(fd, contents) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok)
        ok = ::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok)
        ::unlink(temporary.c_str());
    return ok;
}

std::string PerformanceDataPath() { return GetUserDataFolder() + "performance.dat"; }
