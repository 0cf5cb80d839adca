#include <gtest/gtest.h>

#include "framework/fwkFile.h"
#include "framework/fwkText.h"
#include "framework/fwkUtilities.h"
#include "performance/core/PerformanceAppend.h"
#include "performance/core/PerformanceFile.h"
#include "support/other_process.h"
#include "support/scratch_support.h"
#include "support/memory_limit.h"
#include "support/unprivileged.h"

#include <chrono>
#include <fstream>
#include <functional>
#include <set>
#include <sys/resource.h>
#include <map>
#include <random>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

std::string Record(const std::string& name, const std::string& date, const std::string& correct,
                   const std::string& incorrect)
{
    return name + "\r\n" + date + "\r\n" + correct + "\r\n" + incorrect + "\r\n";
}

// "name: correct/incorrect ..." per quiz, in list order: a compact picture of a whole reading.
std::string Summary(const std::vector<quizHistory>& quizzes)
{
    std::string text;
    for (const quizHistory& quiz : quizzes) {
        EXPECT_EQ(quiz.attemptCount, int32_t(quiz.attempts.size())) << quiz.name;
        text += text.empty() ? "" : "; ";
        text += quiz.name;
        text += ':';
        for (const attempt& entry : quiz.attempts) {
            text += ' ';
            text += std::to_string(entry.correct);
            text += '/';
            text += std::to_string(entry.incorrect);
        }
    }
    return text;
}

} // namespace

TEST(PerformanceReading, EmptyLinesAnywhereAreSkipped)
{
    const std::string plain = Record("Capitals", "07-Mar-2018", "2", "1") + Record("Rivers", "08-Mar-2018", "5", "0");
    struct Row {
        const char* label;
        std::string text;
    } rows[] = {
        {"plain", plain},
        {"before, between and inside", "\r\n\r\nCapitals\r\n\r\n07-Mar-2018\r\n2\r\n\r\n\r\n1\r\n\r\nRivers\r\n"
                                      "08-Mar-2018\r\n\r\n5\r\n0\r\n\r\n"},
        {"LF and CR line ends", "Capitals\n07-Mar-2018\r2\r\n1\rRivers\n\n08-Mar-2018\r\r5\n0"},
    };
    for (const Row& row : rows) {
        const PerformanceReading reading = ReadPerformanceText(row.text);
        EXPECT_EQ(Summary(reading.quizzes), "Capitals: 2/1; Rivers: 5/0") << row.label;
        EXPECT_EQ(reading.unreadTail, "") << row.label;
        ASSERT_EQ(reading.quizzes.size(), 2u);
        EXPECT_EQ(reading.quizzes[0].date(reading.quizzes[0].attempts[0]), "07-Mar-2018") << row.label;
    }
}

TEST(PerformanceReading, GroupsByNameIgnoringCaseOfAsciiLettersAndSorts)
{
    struct Row {
        const char* label;
        std::vector<const char*> names;
        const char* expected;
    } rows[] = {
        {"first spelling names the quiz", {"Capitals", "CAPITALS", "capitals"}, "Capitals: 1/0 2/0 3/0"},
        {"B, a, C", {"B", "a", "C"}, "a: 2/0; B: 1/0; C: 3/0"},
        {"prefix first", {"Capitals 2", "Capitals", "Cap"}, "Cap: 3/0; Capitals: 2/0; Capitals 2: 1/0"},
        // '_' lies between 'Z' and 'a': it sorts after the upper-cased letters.
        {"compared upper-cased", {"_x", "b", "A"}, "A: 3/0; b: 2/0; _x: 1/0"},
        // Bytes above 127 compare unsigned and are not case-folded.
        {"high bytes", {"\xE9t\xE9", "\xC9T\xC9", "Zebra"}, "Zebra: 3/0; \xC9T\xC9: 2/0; \xE9t\xE9: 1/0"},
        {"blank name is a name", {"  ", "Rivers"}, "  : 1/0; Rivers: 2/0"},
    };
    for (const Row& row : rows) {
        std::string text;
        int correct = 0;
        for (const char* name : row.names)
            text += Record(name, "01-Jan-2020", std::to_string(++correct), "0");
        EXPECT_EQ(Summary(ReadPerformanceText(text).quizzes), row.expected) << row.label;
    }
}

TEST(PerformanceReading, TotalsAndScores)
{
    const PerformanceReading reading = ReadPerformanceText(
        Record("a", "d", "0", "0") + Record("a", "d", "2", "1") + Record("a", "d", "1", "7") +
        Record("a", "d", "2147483647", "2147483647"));
    ASSERT_EQ(reading.quizzes.size(), 1u);
    const auto& attempts = reading.quizzes[0].attempts;
    ASSERT_EQ(attempts.size(), 4u);
    EXPECT_EQ(attempts[0].total(), 0);
    EXPECT_EQ(attempts[0].score(), "0.0%");
    EXPECT_EQ(attempts[1].total(), 3);
    EXPECT_EQ(attempts[1].score(), "66.7%");
    EXPECT_EQ(attempts[2].score(), "12.5%");
    EXPECT_EQ(attempts[3].total(), 4294967294LL);
    EXPECT_EQ(attempts[3].score(), "50.0%");
}

// Every count line by the rule alone, and as either count of a record.
TEST(PerformanceReading, CountLines)
{
    struct Row {
        std::string line;
        bool valid;
        int32_t value;
    } rows[] = {
        {"0", true, 0},           {"7", true, 7},        {"09", true, 9},        {"99", true, 99},
        {"007", true, 7},         {"-0", true, 0},       {"-00", true, 0},       {"2147483647", true, 2147483647},
        {"00000000000000000000012", true, 12},
        {"2147483648", false, 0}, {"99999999999999999999", false, 0},
        {"-1", false, 0},         {"-", false, 0},       {"--0", false, 0},      {"+5", false, 0},
        {"3.5", false, 0},        {"x", false, 0},       {" 5", false, 0},       {"5 ", false, 0},
        {"1-", false, 0},         {"0-", false, 0},      {"/5", false, 0},       {"5:", false, 0},
        {"-9", false, 0},         {std::string("1\0", 2), false, 0},             {"", false, 0},
    };
    for (const Row& row : rows) {
        int32_t value = -99;
        EXPECT_EQ(ParseCountText(row.line, value), row.valid) << '"' << row.line << '"';
        if (row.valid) {
            EXPECT_EQ(value, row.value) << row.line;
        }
        if (row.line.empty())
            continue; // an empty line is skipped, not a count
        const std::string after = Record("b", "d", "1", "1");
        const std::string asCorrect = Record("a", "d", row.line, "3") + after;
        const std::string asIncorrect = Record("a", "d", "3", row.line) + after;
        const std::string read = std::to_string(row.value);
        const PerformanceReading first = ReadPerformanceText(asCorrect);
        const PerformanceReading second = ReadPerformanceText(asIncorrect);
        EXPECT_EQ(Summary(first.quizzes), row.valid ? "a: " + read + "/3; b: 1/1" : "") << row.line;
        EXPECT_EQ(Summary(second.quizzes), row.valid ? "a: 3/" + read + "; b: 1/1" : "") << row.line;
        EXPECT_EQ(first.unreadTail, row.valid ? "" : asCorrect) << row.line;
    }
}

TEST(PerformanceReading, StopsAtTheFirstBadRecordAndKeepsTheRestAsTail)
{
    const std::string good = Record("a", "d1", "1", "1") + "\r\n" + Record("b", "d2", "2", "2");
    const std::string after = Record("c", "d4", "4", "4");
    struct Row {
        const char* label;
        std::string bad;
    } rows[] = {
        {"decimal correct", Record("x", "d3", "3.5", "1")},
        {"letter incorrect", Record("x", "d3", "3", "x")},
        {"negative", Record("x", "d3", "-1", "1")},
        {"lone minus", Record("x", "d3", "-", "1")},
        {"too large", Record("x", "d3", "3", "2147483648")},
    };
    for (const Row& row : rows) {
        const PerformanceReading reading = ReadPerformanceText(good + "\r\n" + row.bad + after);
        EXPECT_EQ(Summary(reading.quizzes), "a: 1/1; b: 2/2") << row.label;
        EXPECT_EQ(reading.unreadTail, row.bad + after) << row.label;
    }
}

TEST(PerformanceReading, LastRecordMissingItsLastLine)
{
    const std::string text = Record("a", "d1", "1", "1") + "b\r\nd2\r\n2\r\n\r\n";
    const PerformanceReading reading = ReadPerformanceText(text);
    EXPECT_EQ(Summary(reading.quizzes), "a: 1/1");
    EXPECT_EQ(reading.unreadTail, "b\r\nd2\r\n2\r\n\r\n");

    // Blank lines at the end are no record and leave no tail.
    EXPECT_EQ(ReadPerformanceText(Record("a", "d1", "1", "1") + "\r\n\n\r").unreadTail, "");
    // The last line needs no line end.
    EXPECT_EQ(Summary(ReadPerformanceText("a\r\nd1\r\n1\r\n1").quizzes), "a: 1/1");
}

// An end-of-file mark (0x1A), NUL, tabs and bytes above 127 are ordinary bytes of a field: a mark after
// the last record is the start of an incomplete record, kept as the tail.
TEST(PerformanceReading, OddBytesAreOrdinaryText)
{
    const std::string name("\x1A\t\0\xFF", 4), date("\x1A", 1);
    const PerformanceReading reading = ReadPerformanceText(Record(name, date, "1", "0") + "\x1A");
    ASSERT_EQ(reading.quizzes.size(), 1u);
    EXPECT_EQ(reading.quizzes[0].name, name);
    EXPECT_EQ(reading.quizzes[0].date(reading.quizzes[0].attempts.at(0)), date);
    EXPECT_EQ(reading.unreadTail, "\x1A");
    EXPECT_EQ(PerformanceRecordsText(reading.quizzes) + reading.unreadTail, Record(name, date, "1", "0") + "\x1A");
}

TEST(PerformanceReading, MissingOrUnreadableFileIsAnEmptyHistory)
{
    ScratchFolder folder;
    EXPECT_TRUE(ReadPerformanceFile(folder.file("performance.dat")).quizzes.empty());
    EXPECT_TRUE(ReadPerformanceFile(folder.path().string()).quizzes.empty()); // a folder
    WriteBytes(folder.file("performance.dat"), Record("a", "d", "1", "0"));
    EXPECT_EQ(Summary(ReadPerformanceFile(folder.file("performance.dat")).quizzes), "a: 1/0");

    // Neither waits for a writer nor reads without end.
    ASSERT_EQ(::mkfifo(folder.file("pipe").c_str(), 0644), 0);
    EXPECT_TRUE(ReadPerformanceFile(folder.file("pipe")).quizzes.empty());
    std::filesystem::create_symlink("/dev/zero", folder.file("zero"));
    EXPECT_TRUE(ReadPerformanceFile(folder.file("zero")).quizzes.empty());
}

// A history over 1 GiB is not read in part: it reads as empty, so no reset is offered, and a reset that
// reads it again leaves it as it is.
TEST(PerformanceReading, HistoryTooLargeToReadWholeIsNotRead)
{
    ScratchFolder folder;
    const std::string path = folder.file("performance.dat");
    WriteBytes(path, Record("a", "d", "1", "0"));
    std::filesystem::resize_file(path, (uint64_t(1) << 30) + 1); // sparse: takes no room on disk
    const PerformanceReading reading = ReadPerformanceFile(path);
    EXPECT_TRUE(reading.quizzes.empty());
    EXPECT_EQ(reading.state, HistoryReadState::TooLarge) << "the window says why it shows nothing";
    EXPECT_FALSE(ResetPerformanceQuiz(path, "a"));
    EXPECT_EQ(std::filesystem::file_size(path), (uint64_t(1) << 30) + 1);
    std::filesystem::resize_file(path, Record("a", "d", "1", "0").size());
    EXPECT_EQ(Summary(ReadPerformanceFile(path).quizzes), "a: 1/0");
    EXPECT_EQ(ReadPerformanceFile(path).state, HistoryReadState::Read);
}

// Hundreds of thousands of made-up quiz names cost far more in the window's list than their bytes in the
// file: such a history is refused as too large before its list is built, and nothing is kept of it.
TEST(PerformanceReading, QuizListBeyondItsBudgetIsNotRead)
{
    std::string text;
    for (int i = 0; i < 200000; ++i)
        text += Record("q" + std::to_string(i), "d", "1", "0");
    text += "bad\r\nd\r\nx\r\n0\r\n";
    const PerformanceReading reading = ReadPerformanceText(text);
    EXPECT_EQ(reading.state, HistoryReadState::TooLarge);
    EXPECT_TRUE(reading.quizzes.empty());
    EXPECT_EQ(reading.unreadTail, "");

    // The same records over a few quizzes are an ordinary history.
    text.clear();
    for (int i = 0; i < 200000; ++i)
        text += Record("q" + std::to_string(i % 100), "d", "1", "0");
    const PerformanceReading ordinary = ReadPerformanceText(text);
    EXPECT_EQ(ordinary.state, HistoryReadState::Read);
    EXPECT_EQ(ordinary.quizzes.size(), 100u);
}

#if !defined(__SANITIZE_ADDRESS__) // the address sanitizer's own reservations break under a memory limit
namespace {
// Runs act with `room` bytes of address space beyond what the process holds now; exits with 0 when act
// says it went as it should, and dies of std::bad_alloc when something did not take its memory into account.
[[noreturn]] void withLittleMemory(size_t room, const std::function<bool()>& act)
{
    LimitAddressSpaceToRoom(room);
    std::_Exit(act() ? 0 : 1);
}
} // namespace

// A history the memory cannot hold ends nothing: the reading says so (too large, or no memory), and a
// reset of it leaves the file alone.
TEST(PerformanceReading, HistoriesBeyondTheMemoryLeftDoNotEndTheProgram)
{
    ScratchFolder folder;
    const std::string path = folder.file("performance.dat");
    {
        // Two million distinct names (58 MB): their list would take over a gigabyte.
        std::string names;
        for (int i = 0; i < 2000000; ++i)
            names += Record("quiz " + std::to_string(i), "d", "1", "0");
        WriteBytes(path, names);
    }
    EXPECT_EXIT(withLittleMemory(size_t(512) << 20,
                                 [&path] {
                                     const PerformanceReading reading = ReadPerformanceFile(path);
                                     return reading.state == HistoryReadState::TooLarge && reading.quizzes.empty() &&
                                            !ResetPerformanceQuiz(path, "quiz 1");
                                 }),
                ::testing::ExitedWithCode(0), "");

    // Eight million attempts of one quiz (64 MB) within the budget, but not within 128 MiB.
    std::string dense;
    for (int i = 0; i < 8000000; ++i)
        dense += "a\nd\n1\n0\n";
    WriteBytes(path, dense);
    EXPECT_EXIT(withLittleMemory(size_t(128) << 20,
                                 [&path] {
                                     const PerformanceReading reading = ReadPerformanceFile(path);
                                     const HistoryRewrite reset = ResetPerformanceQuiz(path, "a");
                                     return reading.state == HistoryReadState::NoMemory && reading.quizzes.empty() &&
                                            reset.outcome == HistoryRewrite::Outcome::NoMemory;
                                 }),
                ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(std::filesystem::file_size(path), dense.size());
}

// A reset moves a 128 MB line that stopped the reading aside without copying it in memory.
TEST(PerformanceReading, ResetMovesALongUnreadRestWithoutCopies)
{
    ScratchFolder folder;
    const std::string path = folder.file("performance.dat");
    const std::string head = Record("A", "d1", "1", "0") + Record("B", "d2", "2", "0");
    const size_t lineLength = size_t(128) << 20;
    WriteBytes(path, head);
    std::filesystem::resize_file(path, head.size() + lineLength); // sparse: a line of NUL bytes
    const std::string after = "\r\n" + Record("C", "d3", "3", "0");
    std::ofstream(path, std::ios::binary | std::ios::app) << after;

    EXPECT_EXIT(withLittleMemory(size_t(320) << 20, [&path] { return bool(ResetPerformanceQuiz(path, "B")); }),
                ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadBytes(path), Record("A", "d1", "1", "0"));
    std::vector<std::filesystem::path> aside;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        if (entry.path() != path)
            aside.push_back(entry.path());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(std::filesystem::file_size(aside[0]), lineLength + after.size());
    std::ifstream moved(aside[0], std::ios::binary);
    moved.seekg(-std::streamoff(after.size() + 1), std::ios::end);
    std::string end(after.size() + 1, '?');
    moved.read(end.data(), std::streamsize(end.size()));
    EXPECT_EQ(end, std::string(1, '\0') + after);
}
#endif

// A reset of a history whose reading stopped at a damaged record rewrites the file from what was read and
// moves the unread rest, whole and unchanged, into a new file beside it: attempts appended later are shown
// again, and no earlier such file is ever overwritten.
TEST(PerformanceRewrite, ResetMovesTheUnreadRestAside)
{
    ScratchFolder folder;
    const std::string path = folder.file("performance.dat");
    const std::string unread[] = {"x\r\nd9\r\n3.5\r\n1\r\n" + Record("B", "d10", "1", "1"), "y\nd\n"};
    std::set<std::string> moved;
    for (const std::string& rest : unread) {
        WriteBytes(path, Record("A", "d1", "1", "0") + Record("B", "d2", "2", "0") + "\r\n" + rest);
        const HistoryRewrite reset = ResetPerformanceQuiz(path, "a");
        ASSERT_TRUE(reset);
        EXPECT_EQ(ReadBytes(path), Record("B", "d2", "2", "0"));
        ASSERT_EQ(reset.unreadFile.rfind(path + ".unread-", 0), 0u) << reset.unreadFile;
        EXPECT_EQ(ReadBytes(reset.unreadFile), rest);
        moved.insert(reset.unreadFile);
    }
    EXPECT_EQ(moved.size(), 2u);
    for (const std::string& file : moved)
        EXPECT_TRUE(ReadBytes(file) == unread[0] || ReadBytes(file) == unread[1]) << file;

    ASSERT_TRUE(AppendPerformanceRecord(path, "C", 3, 0, "d3"));
    EXPECT_EQ(Summary(ReadPerformanceFile(path).quizzes), "B: 2/0; C: 3/0");
    // A history read whole moves nothing.
    const HistoryRewrite clean = ResetPerformanceQuiz(path, "C");
    ASSERT_TRUE(clean);
    EXPECT_EQ(clean.unreadFile, "");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 3);

    // The window's rewrite from its own list moves the unread rest of the file as it is now the same way.
    WriteBytes(path, Record("A", "d1", "1", "0") + unread[1]);
    const std::vector<quizHistory> shown = ReadPerformanceText(Record("Z", "d", "1", "0")).quizzes;
    const HistoryRewrite rewrite = RewritePerformanceHistory(path, shown);
    ASSERT_TRUE(rewrite);
    EXPECT_EQ(ReadBytes(path), Record("Z", "d", "1", "0"));
    EXPECT_EQ(ReadBytes(rewrite.unreadFile), unread[1]);
    std::filesystem::remove(rewrite.unreadFile);

    // The rest is not moved when the file cannot be replaced, nor the file rewritten when the rest cannot be
    // moved.
    WriteBytes(path, Record("A", "d1", "1", "0") + unread[1]);
    ::chmod(path.c_str(), 0444);
    EXPECT_FALSE(ResetPerformanceQuiz(path, "A"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 3);
    ::chmod(path.c_str(), 0644);
    if (::geteuid() != 0) {
        ::chmod(folder.path().c_str(), 0555);
        EXPECT_FALSE(ResetPerformanceQuiz(path, "A"));
        ::chmod(folder.path().c_str(), 0755);
        EXPECT_EQ(ReadBytes(path), Record("A", "d1", "1", "0") + unread[1]);
    }
}

TEST(PerformanceRewrite, UnreadRestNames)
{
    std::tm when{};
    when.tm_year = 2026 - 1900;
    when.tm_mon = 11;
    when.tm_mday = 3;
    when.tm_hour = 9;
    when.tm_min = 5;
    when.tm_sec = 7;
    EXPECT_EQ(UnreadRestPath("/h/performance.dat", when, 1), "/h/performance.dat.unread-20261203-090507");
    EXPECT_EQ(UnreadRestPath("/h/performance.dat", when, 2), "/h/performance.dat.unread-20261203-090507-2");
}

// Reading groups in bulk; adding record by record is the plain rule. Both must give the same list.
TEST(PerformanceGrouping, BulkReadingAgreesWithAddAttemptOneByOne)
{
    const char* names[] = {"a", "A", "ab", "AB", "aB", "b", "B", "_", "[", "\xE9", "\xC9", "a ", " a", "Zz", "zZ"};
    std::mt19937 random(12345);
    for (int round = 0; round < 50; ++round) {
        std::string text;
        std::vector<quizHistory> oneByOne;
        const int records = int(random() % 60);
        for (int i = 0; i < records; ++i) {
            const std::string name = names[random() % std::size(names)];
            const std::string date = "d" + std::to_string(i);
            const int32_t correct = int32_t(random() % 5);
            const int32_t incorrect = int32_t(random() % 5);
            text += Record(name, date, std::to_string(correct), std::to_string(incorrect));
            AddAttempt(oneByOne, name, date, correct, incorrect);
        }
        const PerformanceReading reading = ReadPerformanceText(text);
        ASSERT_EQ(Summary(reading.quizzes), Summary(oneByOne)) << "round " << round;
        for (size_t q = 0; q < oneByOne.size(); ++q)
            for (size_t a = 0; a < oneByOne[q].attempts.size(); ++a) {
                EXPECT_EQ(reading.quizzes[q].date(reading.quizzes[q].attempts[a]),
                          oneByOne[q].date(oneByOne[q].attempts[a]));
                EXPECT_EQ(reading.quizzes[q].attempts[a].score(), oneByOne[q].attempts[a].score());
            }
    }
}

// The rule, line by line and record by record with AddAttempt: the reader must give the same quizzes,
// texts and unread tail.
PerformanceReading PlainReading(const std::string& text)
{
    std::vector<std::pair<size_t, std::string>> lines; // non-empty lines with their offsets
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\r' || text[i] == '\n') {
            if (i > start)
                lines.emplace_back(start, text.substr(start, i - start));
            start = i + 1;
        }
    }
    PerformanceReading reading;
    for (size_t at = 0; at < lines.size(); at += 4) {
        int32_t correct = 0, incorrect = 0;
        if (at + 3 >= lines.size() || !ParseCountText(lines[at + 2].second, correct) ||
            !ParseCountText(lines[at + 3].second, incorrect)) {
            reading.unreadTail = text.substr(lines[at].first);
            break;
        }
        AddAttempt(reading.quizzes, lines[at].second, lines[at + 1].second, correct, incorrect);
    }
    return reading;
}

TEST(PerformanceGrouping, ReadingAgreesWithThePlainRuleOnRandomTexts)
{
    // Short and long names (some alike in their first 35 bytes), case variants, bytes above 127 and NUL.
    const std::string names[] = {"a", "A", "Rivers", "RIVERS", "rivers of Europe", "RIVERS OF EUROPE!",
                                 "Quiz 12345 World Capitals", "quiz 12345 world capitals",
                                 "exactly thirty-two bytes long..", "exactly thirty-two bytes long...",
                                 "EXACTLY THIRTY-TWO BYTES LONG...", std::string(40, 'x'), std::string(40, 'X'),
                                 std::string(33, 'q') + "\xE9", std::string(33, 'Q') + "\xC9", "\xE9t\xE9",
                                 std::string(70, 'r') + "Z", std::string(70, 'R') + "z",
                                 std::string(35, 'p') + "one", std::string(35, 'P') + "ONE",
                                 std::string(35, 'p') + "two",
                                 std::string("nul\0inside", 10), "nul"};
    const char* counts[] = {"0", "7", "29", "09", "99", "007", "-0", "12345678", "123456789", "2147483647",
                            "99999999", "0000000001"};
    // Among them lines of two bytes with one a digit, and a digit with a NUL after it.
    const std::string badCounts[] = {"2147483648", "-1", "3.5", "x", "-", "+5", "123456789012", "0-", "/5",
                                     "5:", "-9", std::string("1\0", 2)};
    const char* ends[] = {"\r\n", "\n", "\r", "\r\n\r\n", "\n\n\r"};
    std::mt19937 random(2024);
    for (int round = 0; round < 60; ++round) {
        std::string text;
        const int records = int(random() % (round < 50 ? 300 : 3000)); // the longer ones cross many stretches
        for (int i = 0; i < records; ++i) {
            auto end = [&] { return ends[random() % std::size(ends)]; };
            const bool bad = random() % 500 == 0;
            text += names[random() % std::size(names)] + end() + "d" + std::to_string(random() % 1000) + end() +
                    counts[random() % std::size(counts)] + end() +
                    (bad ? badCounts[random() % std::size(badCounts)] : counts[random() % std::size(counts)]);
            if (i + 1 < records || random() % 2)
                text += end();
        }
        if (random() % 4 == 0)
            text.resize(random() % (text.size() + 1)); // cut anywhere, also inside a field
        const PerformanceReading plain = PlainReading(text);
        const PerformanceReading read = ReadPerformanceText(text);
        const std::string where = "round " + std::to_string(round);
        ASSERT_EQ(Summary(read.quizzes), Summary(plain.quizzes)) << where;
        ASSERT_EQ(read.unreadTail, plain.unreadTail) << where;
        for (size_t q = 0; q < plain.quizzes.size(); ++q) {
            ASSERT_EQ(read.quizzes[q].name, plain.quizzes[q].name) << where;
            for (size_t a = 0; a < plain.quizzes[q].attempts.size(); ++a) {
                const attempt &x = read.quizzes[q].attempts[a], &y = plain.quizzes[q].attempts[a];
                ASSERT_EQ(read.quizzes[q].date(x), plain.quizzes[q].date(y)) << where;
                ASSERT_EQ(x.score(), y.score()) << where;
                ASSERT_EQ(x.total(), y.total()) << where;
            }
        }
    }
}

// A copy of a quiz stays whole after the reading, the text it was read from and the other copies are
// gone, and attempts added later do not disturb it.
TEST(PerformanceGrouping, CopiesOfAQuizKeepTheirTexts)
{
    quizHistory copy;
    {
        std::string text = Record("Capitals", "07-Mar-2018", "2", "1") + Record("Rivers", "08-Mar-2018", "5", "0");
        PerformanceReading reading = ReadPerformanceText(text);
        text.assign(text.size(), '#');
        copy = reading.quizzes.at(0);
        std::vector<quizHistory> added = reading.quizzes;
        AddAttempt(added, "capitals", std::string("09-Mar-2018"), 1, 3);
        copy = added.at(0);
    }
    std::vector<quizHistory> quizzes = {copy};
    {
        const std::string date = "10-Mar-2018, a date too long to be held in place";
        AddAttempt(quizzes, "Capitals", date, 0, 2);
    }
    ASSERT_EQ(Summary(quizzes), "Capitals: 2/1 1/3 0/2");
    EXPECT_EQ(quizzes[0].date(quizzes[0].attempts[0]), "07-Mar-2018");
    EXPECT_EQ(quizzes[0].attempts[0].score(), "66.7%");
    EXPECT_EQ(quizzes[0].date(quizzes[0].attempts[1]), "09-Mar-2018");
    EXPECT_EQ(quizzes[0].attempts[1].score(), "25.0%");
    EXPECT_EQ(quizzes[0].date(quizzes[0].attempts[2]), "10-Mar-2018, a date too long to be held in place");
    EXPECT_EQ(quizzes[0].attempts[2].score(), "0.0%");
    EXPECT_EQ(copy.attempts.size(), 2u);
    EXPECT_EQ(copy.date(copy.attempts[1]), "09-Mar-2018");
}

TEST(PerformanceRewrite, GroupsByQuizInListOrder)
{
    ScratchFolder folder;
    const std::string path = folder.file("performance.dat");
    WriteBytes(path, Record("C", "d1", "1", "0") + Record("a", "d2", "2", "0") + "\n" + Record("B", "d3", "3", "0") +
                         Record("A", "d4", "4", "0") + Record("c", "d5", "5", "0"));
    PerformanceReading reading = ReadPerformanceFile(path);
    reading.quizzes.erase(reading.quizzes.begin() + 1); // reset B
    ASSERT_TRUE(RewritePerformanceFile(path, reading.quizzes, reading.unreadTail));
    EXPECT_EQ(ReadBytes(path), Record("a", "d2", "2", "0") + Record("a", "d4", "4", "0") + Record("C", "d1", "1", "0") +
                                   Record("C", "d5", "5", "0"));

    reading.quizzes.clear();
    ASSERT_TRUE(RewritePerformanceFile(path, reading.quizzes, ""));
    EXPECT_EQ(ReadBytes(path), "");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1) << "temporary file left";
}

TEST(PerformanceRewrite, CountsAreWrittenPlainAndTheUnreadTailIsKept)
{
    ScratchFolder folder;
    const std::string path = folder.file("performance.dat");
    const std::string tail = "x\nd3\n3.5\n1\n" + Record("b", "d4", "4", "4");
    WriteBytes(path, Record("a", "d1", "007", "-0") + Record("b", "d2", "2", "2") + "\n\n" + tail);
    PerformanceReading reading = ReadPerformanceFile(path);
    ASSERT_EQ(Summary(reading.quizzes), "a: 7/0; b: 2/2");
    reading.quizzes.erase(reading.quizzes.begin() + 1);
    ASSERT_TRUE(RewritePerformanceFile(path, reading.quizzes, reading.unreadTail));
    EXPECT_EQ(ReadBytes(path), Record("a", "d1", "7", "0") + tail);

    // Reading again shows the same history and the same tail, so a second reset keeps it too.
    const PerformanceReading again = ReadPerformanceFile(path);
    EXPECT_EQ(Summary(again.quizzes), "a: 7/0");
    EXPECT_EQ(again.unreadTail, tail);
}

TEST(PerformanceRewrite, FailureLeavesTheOldFileWhole)
{
    ScratchFolder folder;
    std::vector<quizHistory> quizzes;
    AddAttempt(quizzes, "a", "d", 1, 0);
    EXPECT_FALSE(RewritePerformanceFile(folder.file("missing/performance.dat"), quizzes, ""));
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "missing"));

    // The rename fails when a folder stands in the file's place; the temporary file goes again.
    std::filesystem::create_directories(folder.path() / "taken" / "inside");
    EXPECT_FALSE(RewritePerformanceFile(folder.file("taken"), quizzes, ""));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

TEST(PerformanceRewrite, ReadOnlyFolderLeavesTheOldFileWhole)
{
    ScratchFolder folder;
    std::vector<quizHistory> quizzes;
    AddAttempt(quizzes, "a", "d", 1, 0);
    RunUnprivileged({folder.path()}, [&] {
        const std::string path = folder.file("performance.dat");
        const std::string old = Record("b", "d", "1", "1");
        WriteBytes(path, old);
        ::chmod(folder.path().c_str(), 0555);
        EXPECT_FALSE(RewritePerformanceFile(path, quizzes, ""));
        ::chmod(folder.path().c_str(), 0755);
        EXPECT_EQ(ReadBytes(path), old);
    });
}

TEST(PerformanceRewrite, HistoryBehindALinkKeepsTheLink)
{
    ScratchFolder folder;
    const std::string real = folder.file("synced.dat");
    const std::string path = folder.file("performance.dat");
    WriteBytes(real, Record("b", "d1", "1", "0") + Record("a", "d2", "2", "0"));
    std::filesystem::create_symlink("synced.dat", path);
    PerformanceReading reading = ReadPerformanceFile(path);
    ASSERT_EQ(Summary(reading.quizzes), "a: 2/0; b: 1/0");
    reading.quizzes.erase(reading.quizzes.begin());
    ASSERT_TRUE(RewritePerformanceFile(path, reading.quizzes, reading.unreadTail));
    EXPECT_TRUE(std::filesystem::is_symlink(path));
    EXPECT_EQ(ReadBytes(real), Record("b", "d1", "1", "0"));
}

TEST(PerformanceRewrite, ReadOnlyHistoryIsNotReplaced)
{
    ScratchFolder folder;
    const std::string path = folder.file("performance.dat");
    const std::string old = Record("a", "d", "1", "0");
    WriteBytes(path, old);
    ::chmod(path.c_str(), 0444);
    EXPECT_FALSE(RewritePerformanceFile(path, {}, ""));
    EXPECT_EQ(ReadBytes(path), old);
}

TEST(PerformanceRewrite, KeepsTheFilePermissions)
{
    ScratchFolder folder;
    const std::string path = folder.file("performance.dat");
    WriteBytes(path, Record("a", "d", "1", "0"));
    ::chmod(path.c_str(), 0640);
    ASSERT_TRUE(RewritePerformanceFile(path, ReadPerformanceFile(path).quizzes, ""));
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

// Tens of thousands of quizzes: every quiz is found again under any spelling of its name.
TEST(PerformanceGrouping, ManyQuizzes)
{
    std::string text;
    std::map<std::string, std::pair<std::string, int>> expected; // upper-cased name: first spelling, attempts
    for (int i = 0; i < 30000; ++i) {
        std::string name = "Quiz number " + std::to_string(i % 20000) + (i % 3 ? " of many" : "");
        if (i >= 20000)
            name = UpperCaseAscii(name); // the same quiz spelled another way
        text += Record(name, "d", "1", "0");
        auto [place, added] = expected.try_emplace(UpperCaseAscii(name), name, 0);
        ++place->second.second;
    }
    const PerformanceReading reading = ReadPerformanceText(text);
    ASSERT_EQ(reading.quizzes.size(), expected.size());
    size_t q = 0;
    for (const auto& [upper, quiz] : expected) {
        ASSERT_EQ(reading.quizzes[q].name, quiz.first);
        ASSERT_EQ(reading.quizzes[q].attemptCount, quiz.second) << quiz.first;
        ++q;
    }
}

// Two instances share one history. The reset rewrites from the file as it is at the reset, so an attempt
// another instance appended after this one read the file stays.
TEST(PerformanceSharing, ResetKeepsWhatAnotherInstanceAppendedSinceTheReading)
{
    ScratchFolder folder;
    const std::string path = folder.file("performance.dat");
    WriteBytes(path, Record("A", "d1", "1", "0") + Record("B", "d2", "2", "0") + Record("a", "d3", "3", "0"));
    const PerformanceReading shown = ReadPerformanceFile(path);
    ASSERT_EQ(Summary(shown.quizzes), "A: 1/0 3/0; B: 2/0");

    OtherProcess other([&path](OtherProcess&) {
        return AppendPerformanceRecord(path, "B", 4, 0, "d4") && AppendPerformanceRecord(path, "C", 5, 0, "d5") &&
                       AppendPerformanceRecord(path, "a", 6, 0, "d6")
                   ? 0
                   : 1;
    });
    ASSERT_EQ(other.finish(), 0);

    ASSERT_TRUE(ResetPerformanceQuiz(path, shown.quizzes[0].name));
    EXPECT_EQ(ReadBytes(path), Record("B", "d2", "2", "0") + Record("B", "d4", "4", "0") + Record("C", "d5", "5", "0"));
}

// Every entry point waits for another instance that is replacing the file, and then works on what it
// wrote: a reading sees it, an append is added to it (not to the file it replaces), a reset keeps it.
TEST(PerformanceSharing, EntryPointsWaitForAnotherInstanceReplacingTheFile)
{
    const std::string before = Record("A", "d1", "1", "0");
    const std::string replaced = Record("A", "d1", "1", "0") + Record("B", "d2", "2", "0");
    struct Row {
        const char* label;
        std::function<bool(const std::string& path)> act;
        std::string after; // the file afterwards
    } rows[] = {
        {"read",
         [](const std::string& path) { return Summary(ReadPerformanceFile(path).quizzes) == "A: 1/0; B: 2/0"; },
         replaced},
        {"append", [](const std::string& path) { return AppendPerformanceRecord(path, "C", 3, 0, "d3"); },
         replaced + Record("C", "d3", "3", "0")},
        {"reset", [](const std::string& path) { return bool(ResetPerformanceQuiz(path, "A")); }, Record("B", "d2", "2", "0")},
    };
    for (const Row& row : rows) {
        ScratchFolder folder;
        const std::string path = folder.file("performance.dat");
        WriteBytes(path, before);
        OtherProcess other([&](OtherProcess& self) {
            const FileLock lock(path, FileLock::Exclusive);
            self.tell();
            // Slow, so that an entry point that did not wait would be done before the replacement.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            return lock.held() && ReplaceFile(path, replaced) ? 0 : 1;
        });
        ASSERT_TRUE(other.await()) << row.label;
        EXPECT_TRUE(row.act(path)) << row.label;
        EXPECT_EQ(other.finish(), 0) << row.label;
        EXPECT_EQ(ReadBytes(path), row.after) << row.label;
    }
}

TEST(PerformanceSharing, ResetThatCannotBeDoneLeavesTheFile)
{
    ScratchFolder folder;
    const std::string path = folder.file("performance.dat");
    const std::string old = Record("A", "d1", "1", "0") + Record("B", "d2", "2", "0");
    WriteBytes(path, old);
    // Read-only: refused even for root, whom the bits do not stop.
    ::chmod(path.c_str(), 0444);
    EXPECT_FALSE(ResetPerformanceQuiz(path, "A"));
    EXPECT_EQ(ReadBytes(path), old);

    // A history that is there but cannot be read is not replaced by an empty one.
    const std::string folderInItsPlace = folder.file("taken.dat");
    std::filesystem::create_directories(std::filesystem::path(folderInItsPlace) / "inside");
    EXPECT_FALSE(ResetPerformanceQuiz(folderInItsPlace, "A"));
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(folderInItsPlace) / "inside"));

    // No history at all: nothing to keep, and the reset is done.
    EXPECT_TRUE(ResetPerformanceQuiz(folder.file("missing.dat"), "A"));
    EXPECT_EQ(ReadBytes(folder.file("missing.dat")), "");
}
