#include <gtest/gtest.h>

#include <clocale>

#include "performance/core/PerformanceAppend.h"
#include "support/scratch_support.h"

TEST(PerformanceAppend, AppendsFourCrLfLines)
{
    ScratchFolder folder;
    const auto file = folder.path() / "performance.dat";
    EXPECT_TRUE(AppendPerformanceRecord(file.string(), "World Capitals", 2, 1, "07-Mar-2018"));
    EXPECT_TRUE(AppendPerformanceRecord(file.string(), "Other", 0, 16, "08-Mar-2018"));
    EXPECT_EQ(ReadBytes(file), "World Capitals\r\n07-Mar-2018\r\n2\r\n1\r\nOther\r\n08-Mar-2018\r\n0\r\n16\r\n");
}

TEST(PerformanceAppend, ALastLineWithoutItsEndIsClosedFirst)
{
    ScratchFolder folder;
    const auto file = folder.path() / "performance.dat";
    WriteBytes(file, "Q\r\n01-Jan-2020\r\n1\r\n0");
    EXPECT_TRUE(AppendPerformanceRecord(file.string(), "R", 3, 4, "02-Jan-2020"));
    EXPECT_EQ(ReadBytes(file), "Q\r\n01-Jan-2020\r\n1\r\n0\r\nR\r\n02-Jan-2020\r\n3\r\n4\r\n");
}

TEST(PerformanceAppend, UnwritableFileLosesTheRecordQuietly)
{
    EXPECT_FALSE(AppendPerformanceRecord("/nonexistent-folder/performance.dat", "Q", 1, 0, "01-Jan-2020"));
}

TEST(PerformanceAppend, RecordNameKeepsTheFileInFourLines)
{
    EXPECT_EQ(PerformanceRecordName("World Capitals", "/q/World Capitals.zeb"), "World Capitals");
    EXPECT_EQ(PerformanceRecordName("", "/q/.zeb"), ".zeb");
    EXPECT_EQ(PerformanceRecordName("two\nlines\r", "/q/x"), "two lines ");
}

TEST(PerformanceAppend, DateTextUsesTheLocaleMonth)
{
    std::tm date{};
    date.tm_year = 2018 - 1900;
    date.tm_mon = 2;
    date.tm_mday = 7;
    EXPECT_EQ(PerformanceDateText(date), "07-Mar-2018");
    if (std::setlocale(LC_TIME, "de_DE.UTF-8")) {
        date.tm_mon = 9;
        EXPECT_EQ(PerformanceDateText(date), "07-Okt-2018");
        std::setlocale(LC_TIME, "C");
    }
}
