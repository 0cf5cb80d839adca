#include <gtest/gtest.h>

#include "performance/core/PerformanceFile.h"
#include "performance_scratch_support.h"

#include <random>
#include <sys/stat.h>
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
        EXPECT_EQ(reading.quizzes[0].attempts[0].date, "07-Mar-2018") << row.label;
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
    EXPECT_EQ(attempts[0].total, 0);
    EXPECT_EQ(attempts[0].score, "0.0%");
    EXPECT_EQ(attempts[1].total, 3);
    EXPECT_EQ(attempts[1].score, "66.7%");
    EXPECT_EQ(attempts[2].score, "12.5%");
    EXPECT_EQ(attempts[3].total, 4294967294LL);
    EXPECT_EQ(attempts[3].score, "50.0%");
}

TEST(PerformanceReading, CountLines)
{
    struct Row {
        const char* line;
        bool valid;
        int32_t value;
    } rows[] = {
        {"0", true, 0},           {"7", true, 7},        {"007", true, 7},       {"-0", true, 0},
        {"-00", true, 0},         {"2147483647", true, 2147483647},
        {"00000000000000000000012", true, 12},
        {"2147483648", false, 0}, {"99999999999999999999", false, 0},
        {"-1", false, 0},         {"-", false, 0},       {"--0", false, 0},      {"+5", false, 0},
        {"3.5", false, 0},        {"x", false, 0},       {" 5", false, 0},       {"5 ", false, 0},
        {"1-", false, 0},         {"", false, 0},
    };
    for (const Row& row : rows) {
        int32_t value = -99;
        EXPECT_EQ(ParseCount(row.line, value), row.valid) << '"' << row.line << '"';
        if (row.valid) {
            EXPECT_EQ(value, row.value) << row.line;
        }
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

TEST(PerformanceReading, MissingOrUnreadableFileIsAnEmptyHistory)
{
    ScratchFolder folder;
    EXPECT_TRUE(ReadPerformanceFile(folder.file("performance.dat")).quizzes.empty());
    EXPECT_TRUE(ReadPerformanceFile(folder.path().string()).quizzes.empty()); // a folder
    WriteBytes(folder.file("performance.dat"), Record("a", "d", "1", "0"));
    EXPECT_EQ(Summary(ReadPerformanceFile(folder.file("performance.dat")).quizzes), "a: 1/0");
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
            attempt entry;
            entry.date = std::string("d").append(std::to_string(i));
            entry.correct = int32_t(random() % 5);
            entry.incorrect = int32_t(random() % 5);
            text += Record(name, entry.date, std::to_string(entry.correct), std::to_string(entry.incorrect));
            AddAttempt(oneByOne, name, entry);
        }
        const PerformanceReading reading = ReadPerformanceText(text);
        ASSERT_EQ(Summary(reading.quizzes), Summary(oneByOne)) << "round " << round;
        for (size_t q = 0; q < oneByOne.size(); ++q)
            for (size_t a = 0; a < oneByOne[q].attempts.size(); ++a) {
                EXPECT_EQ(reading.quizzes[q].attempts[a].date, oneByOne[q].attempts[a].date);
                EXPECT_EQ(reading.quizzes[q].attempts[a].score, oneByOne[q].attempts[a].score);
            }
    }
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
    AddAttempt(quizzes, "a", attempt{"d", 1, 0, 0, ""});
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
    AddAttempt(quizzes, "a", attempt{"d", 1, 0, 0, ""});
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not stop root";
    const std::string path = folder.file("performance.dat");
    const std::string old = Record("b", "d", "1", "1");
    WriteBytes(path, old);
    ::chmod(folder.path().c_str(), 0555);
    EXPECT_FALSE(RewritePerformanceFile(path, quizzes, ""));
    ::chmod(folder.path().c_str(), 0755);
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
