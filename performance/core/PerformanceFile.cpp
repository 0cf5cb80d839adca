#include "performance/core/PerformanceFile.h"

#include "framework/fwkUtilities.h"
#include "performance/core/PercentText.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <fcntl.h>
#include <limits>
#include <numeric>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace {

unsigned char upperAscii(unsigned char c) { return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c; }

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
    std::string_view nextLine()
    {
        const size_t begin = pos_;
        size_t end = begin;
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

struct CaseInsensitiveHash {
    size_t operator()(std::string_view name) const
    {
        size_t hash = 14695981039346656037ull; // FNV-1a
        for (unsigned char c : name)
            hash = (hash ^ upperAscii(c)) * 1099511628211ull;
        return hash;
    }
};

struct CaseInsensitiveEqual {
    bool operator()(std::string_view a, std::string_view b) const { return CompareQuizNames(a, b) == 0; }
};

// Collects attempts by quiz in the order the quizzes first appear, then sorts the quizzes once; the
// result equals adding every record with AddAttempt in turn.
class QuizGrouping {
public:
    // name must stay valid until sortedQuizzes() (it views the text being read).
    void add(std::string_view name, attempt entry)
    {
        auto [found, inserted] = index_.try_emplace(name, groups_.size());
        if (inserted) {
            quizHistory& quiz = groups_.emplace_back();
            quiz.name = std::string(name);
        }
        quizHistory& quiz = groups_[found->second];
        quiz.attempts.push_back(std::move(entry));
        ++quiz.attemptCount;
    }

    std::vector<quizHistory> sortedQuizzes()
    {
        std::vector<size_t> order(groups_.size());
        std::iota(order.begin(), order.end(), size_t{0});
        std::sort(order.begin(), order.end(), [this](size_t a, size_t b) {
            return CompareQuizNames(groups_[a].name, groups_[b].name) < 0;
        });
        std::vector<quizHistory> sorted;
        sorted.reserve(order.size());
        for (size_t i : order)
            sorted.push_back(std::move(groups_[i]));
        return sorted;
    }

private:
    std::vector<quizHistory> groups_;
    std::unordered_map<std::string_view, size_t, CaseInsensitiveHash, CaseInsensitiveEqual> index_;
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
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
        bytes.reserve(static_cast<size_t>(info.st_size));
    char buffer[65536];
    bool ok = true;
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            ok = false;
        if (got <= 0)
            break;
        bytes.append(buffer, static_cast<size_t>(got));
    }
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
    QuizGrouping grouping;
    LineReader reader(text);
    for (;;) {
        std::string_view name, date, correct, incorrect;
        size_t recordStart = 0, ignored = 0;
        if (!reader.nextField(name, recordStart))
            break;
        attempt entry;
        if (!reader.nextField(date, ignored) || !reader.nextField(correct, ignored) ||
            !ParseCount(correct, entry.correct) || !reader.nextField(incorrect, ignored) ||
            !ParseCount(incorrect, entry.incorrect)) {
            reading.unreadTail = std::string(text.substr(recordStart));
            break;
        }
        entry.date = std::string(date);
        fillTotalAndScore(entry);
        grouping.add(name, std::move(entry));
    }
    reading.quizzes = grouping.sortedQuizzes();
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
