/*
 * Checks how one quiz attempt is appended to a history file and how its name and date fields are
 * made. The append tests compare the file byte for byte, so line ends and field order count as
 * much as the values. The name and date helpers are tested on their own, without a file.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <csignal>
#include <sys/resource.h>

#include "performance/core/PerformanceAppend.h"
#include "support/scratch_support.h"

TEST(PerformanceAppend, AppendsFourCrLfLines)
{
    ScratchFolder folder;
    const auto file = folder.path() / "performance.dat";
    // The counts are passed before the date but written after it: name, date, correct, incorrect.
    EXPECT_TRUE(AppendPerformanceRecord(file.string(), "World Capitals", 2, 1, "07-Mar-2018"));
    EXPECT_TRUE(AppendPerformanceRecord(file.string(), "Other", 0, 16, "08-Mar-2018"));
    EXPECT_EQ(ReadBytes(file), "World Capitals\r\n07-Mar-2018\r\n2\r\n1\r\nOther\r\n08-Mar-2018\r\n0\r\n16\r\n");
}

TEST(PerformanceAppend, ALastLineWithoutItsEndIsClosedFirst)
{
    ScratchFolder folder;
    const auto file = folder.path() / "performance.dat";
    // Without the added line end, the new name would run into the last count as "0R".
    WriteBytes(file, "Q\r\n01-Jan-2020\r\n1\r\n0");
    EXPECT_TRUE(AppendPerformanceRecord(file.string(), "R", 3, 4, "02-Jan-2020"));
    EXPECT_EQ(ReadBytes(file), "Q\r\n01-Jan-2020\r\n1\r\n0\r\nR\r\n02-Jan-2020\r\n3\r\n4\r\n");
}

// A full disk cuts the write short; the record is then not in the file at all, so an attempt appended
// once there is room again is read as the next record instead of hiding behind a torn one.
TEST(PerformanceAppend, AWriteCutShortLeavesTheFileAsItWas)
{
    ScratchFolder folder;
    const auto file = folder.path() / "performance.dat";
    const std::string old = std::string(4090, 'x') + "\r\nQ\r\nd\r\n1\r\n0"; // no line end: 4105 bytes
    for (const std::string& before : {old.substr(0, 4090), old}) {
        WriteBytes(file, before);
        rlimit saved{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        rlimit small = saved;
        // Only the soft limit is lowered, so the process may raise it again. Both texts lack a
        // last line end, so the six bytes would hold CR LF and "Full".
        small.rlim_cur = before.size() + 6; // room for six bytes of the record
        // By default SIGXFSZ ends the process; ignored, it lets the write fail with an error
        // instead.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        const bool appended = AppendPerformanceRecord(file.string(), "FullDisk", 17, 3, "01-Jan-2020");
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);
        EXPECT_FALSE(appended);
        EXPECT_EQ(ReadBytes(file), before);
    }
    // The file still holds the second text, so this append must close its last line first.
    EXPECT_TRUE(AppendPerformanceRecord(file.string(), "R", 3, 4, "02-Jan-2020"));
    EXPECT_EQ(ReadBytes(file), old + "\r\nR\r\n02-Jan-2020\r\n3\r\n4\r\n");
}

TEST(PerformanceAppend, UnwritableFileLosesTheRecordQuietly)
{
    EXPECT_FALSE(AppendPerformanceRecord("/nonexistent-folder/performance.dat", "Q", 1, 0, "01-Jan-2020"));
}

TEST(PerformanceAppend, RecordNameKeepsTheFileInFourLines)
{
    EXPECT_EQ(PerformanceRecordName("World Capitals", "/q/World Capitals.zeb"), "World Capitals");
    EXPECT_EQ(PerformanceRecordName("", "/q/.zeb"), ".zeb");
    // Each line break becomes a space, even at the end, since a raw one would add a line to the
    // record.
    EXPECT_EQ(PerformanceRecordName("two\nlines\r", "/q/x"), "two lines ");
}

TEST(PerformanceAppend, DateTextUsesTheLocaleMonth)
{
    std::tm date{};
    date.tm_year = 2018 - 1900;
    // Months count from 0, so 2 is March and 9 below is October.
    date.tm_mon = 2;
    date.tm_mday = 7;
    EXPECT_EQ(PerformanceDateText(date), "07-Mar-2018");
    // Returns null where the German locale is not installed, and the check is then skipped.
    if (std::setlocale(LC_TIME, "de_DE.UTF-8")) {
        date.tm_mon = 9;
        EXPECT_EQ(PerformanceDateText(date), "07-Okt-2018");
        std::setlocale(LC_TIME, "C");
    }
}
