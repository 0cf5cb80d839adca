#include <gtest/gtest.h>

#include "performance/core/PerformanceStats.h"

namespace {

quizHistory Quiz(const std::string& name, std::vector<std::pair<int32_t, int32_t>> counts)
{
    std::vector<quizHistory> quizzes;
    int day = 0;
    for (auto [correct, incorrect] : counts)
        AddAttempt(quizzes, name, attempt{"day " + std::to_string(++day), correct, incorrect, 0, ""});
    return quizzes.at(0);
}

} // namespace

TEST(PerformanceStats, HighestLowestAverage)
{
    struct Row {
        const char* label;
        std::vector<std::pair<int32_t, int32_t>> counts;
        const char *highest, *highestDate, *lowest, *lowestDate, *average;
    } rows[] = {
        {"earliest date wins ties", {{1, 1}, {4, 1}, {8, 2}, {2, 2}}, "80.0%", "day 2", "50.0%", "day 1", "65.0%"},
        {"mean of percentages", {{1, 0}, {0, 9}}, "100.0%", "day 1", "0.0%", "day 2", "50.0%"},
        {"single attempt", {{2, 1}}, "66.7%", "day 1", "66.7%", "day 1", "66.7%"},
        {"no answers counts as 0%", {{0, 0}, {1, 3}}, "25.0%", "day 2", "0.0%", "day 1", "12.5%"},
    };
    for (const Row& row : rows) {
        std::vector<quizHistory> quizzes = {Quiz("q", row.counts)};
        CalcStats(quizzes);
        EXPECT_EQ(quizzes[0].highest, row.highest) << row.label;
        EXPECT_EQ(quizzes[0].highestDate, row.highestDate) << row.label;
        EXPECT_EQ(quizzes[0].lowest, row.lowest) << row.label;
        EXPECT_EQ(quizzes[0].lowestDate, row.lowestDate) << row.label;
        EXPECT_EQ(quizzes[0].average, row.average) << row.label;
    }
}

TEST(PerformanceStats, LabelTexts)
{
    std::vector<quizHistory> quizzes = {Quiz("q", {{3, 1}, {1, 1}, {2, 1}})};
    CalcStats(quizzes);
    const PerformanceLabelTexts selected = PerformanceLabelTextsFor(&quizzes[0], 1);
    const PerformanceLabelTexts expected = {
        "Average: 63.9%",      "Quiz Attempts: 3",         "Highest Score: 75.0%", "Highest Score Date: day 1",
        "Lowest Score: 50.0%", "Lowest Score Date: day 2", "Most Recent Score: 66.7%",
        "Most Recent Date: day 3", "Attempt: 2", "Date: day 2", "Correct: 1", "Incorrect: 1", "Total: 2",
        "Score: 50.0%",
    };
    EXPECT_EQ(selected, expected);

    const PerformanceLabelTexts none = PerformanceLabelTextsFor(nullptr, 0);
    EXPECT_EQ(none[size_t(PerformanceLabel::Average)], "Average: ");
    EXPECT_EQ(none[size_t(PerformanceLabel::Score)], "Score: ");
    EXPECT_EQ(none[size_t(PerformanceLabel::MostRecentDate)], "Most Recent Date: ");
}
