/*
 * Checks the statistics of quiz histories in two ways. Small tables fix the exact texts for
 * highest, lowest and average and for the window's labels. Randomized rounds then run CalcStats
 * over many quizzes at once and compare every figure with a simple reference loop that treats each
 * quiz alone. The random generators have fixed seeds, so a failing round comes back the same on
 * the next run.
 */
#include <gtest/gtest.h>

#include "framework/fwkPercentText.h"
#include "performance/core/PerformanceStats.h"

#include <random>

namespace {

// Builds one quiz by adding every attempt under the same name, dated day 1, day 2 and so on, so
// that a date in a result tells which attempt was picked. The counts must not be empty: with no
// attempt added there is no quiz, and at(0) throws.
quizHistory Quiz(const std::string& name, std::vector<std::pair<int32_t, int32_t>> counts)
{
    std::vector<quizHistory> quizzes;
    int day = 0;
    for (auto [correct, incorrect] : counts)
        AddAttempt(quizzes, name, "day " + std::to_string(++day), correct, incorrect);
    return quizzes.at(0);
}

} // namespace

TEST(PerformanceStats, HighestLowestAverage)
{
    // The average is the mean of the attempts' percentages, not the share of all answers: 1 of 1
    // and 0 of 9 average to 50.0%, where pooling them would give 10.0%. In the first row the
    // scores are 50, 80, 80 and 50, so days 2 and 1 win their ties.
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
    // The scores are 75, 50 and 66.7, averaging 63.9. Index 1 selects the second attempt, shown as
    // "Attempt: 2", while the most recent one stays the third.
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

namespace {

// The figures of one quiz by the plain rule: one percentage after another, the earliest of equal best or
// worst winning.
quizHistory WithPlainFigures(quizHistory quiz)
{
    if (quiz.attempts.empty())
        return quiz;
    // Both starting values lie outside 0 to 100, so the first attempt sets highest and lowest
    // alike. The strict comparisons below then leave an equal later score without effect.
    double sum = 0, highest = -1, lowest = 101;
    for (const attempt& entry : quiz.attempts) {
        const double percent = AttemptPercentage(entry.correct, entry.incorrect);
        sum += percent;
        if (percent > highest) {
            highest = percent;
            quiz.highestDate = std::string(quiz.date(entry));
        }
        if (percent < lowest) {
            lowest = percent;
            quiz.lowestDate = std::string(quiz.date(entry));
        }
    }
    quiz.highest = PercentageText(highest);
    quiz.lowest = PercentageText(lowest);
    quiz.average = PercentageText(sum / double(quiz.attempts.size()));
    return quiz;
}

void ExpectSameFigures(const std::vector<quizHistory>& quizzes, const std::vector<quizHistory>& expected,
                       const std::string& where)
{
    // A failed ASSERT leaves only this helper, which is enough to keep the loop from indexing past
    // the end of the shorter list.
    ASSERT_EQ(quizzes.size(), expected.size()) << where;
    for (size_t q = 0; q < quizzes.size(); ++q) {
        const std::string at = where + ", quiz " + std::to_string(q);
        EXPECT_EQ(quizzes[q].highest, expected[q].highest) << at;
        EXPECT_EQ(quizzes[q].highestDate, expected[q].highestDate) << at;
        EXPECT_EQ(quizzes[q].lowest, expected[q].lowest) << at;
        EXPECT_EQ(quizzes[q].lowestDate, expected[q].lowestDate) << at;
        EXPECT_EQ(quizzes[q].average, expected[q].average) << at;
    }
}

// Random counts, a tenth of them past the table of small ones.
std::pair<int32_t, int32_t> RandomCounts(std::mt19937& random)
{
    const bool large = random() % 10 == 0;
    // Values in braces are evaluated left to right, so the same seed gives the same pairs
    // everywhere. Small counts run from 0 to 6, which lets attempts without answers turn up too.
    return {int32_t(random() % (large ? 100000 : 7)), int32_t(random() % (large ? 100000 : 7))};
}

} // namespace

// Every quiz must get exactly the figures of counting it alone by the plain rule.
TEST(PerformanceStats, EveryQuizGetsTheFiguresOfThePlainRule)
{
    std::mt19937 random(77);
    for (int round = 0; round < 40; ++round) {
        std::vector<quizHistory> quizzes;
        const int quizCount = int(random() % 9);
        for (int q = 0; q < quizCount; ++q) {
            std::vector<std::pair<int32_t, int32_t>> counts;
            // At least a quarter of the quizzes get no attempts, so empty ones stand between
            // filled ones.
            const int attempts = int(random() % 4 == 0 ? 0 : random() % 70);
            for (int i = 0; i < attempts; ++i)
                counts.push_back(RandomCounts(random));
            // Quiz() cannot build an empty quiz, so a default one takes its place.
            quizHistory quiz = counts.empty() ? quizHistory{} : Quiz("q" + std::to_string(q), counts);
            quizzes.push_back(quiz);
        }
        // The expected figures are taken before CalcStats runs. WithPlainFigures hands back an
        // empty quiz unchanged, so afterwards it would merely repeat what CalcStats had written.
        std::vector<quizHistory> expected;
        for (const quizHistory& quiz : quizzes)
            expected.push_back(WithPlainFigures(quiz));
        CalcStats(quizzes);
        ExpectSameFigures(quizzes, expected, "round " + std::to_string(round));
    }
}

// The quizzes of a reading are counted together in one pass over the file's order; each must still get
// the figures of its own list, also when the list is mixed with copies, lists of their own and quizzes
// of another reading.
TEST(PerformanceStats, QuizzesOfAReadingGetTheFiguresOfTheirOwnLists)
{
    std::mt19937 random(78);
    for (int round = 0; round < 30; ++round) {
        std::string texts[2];
        for (std::string& text : texts) {
            // With up to 399 records over 12 names, the attempts of different quizzes are
            // interleaved in the text. A count of 0 gives an empty text.
            const int records = int(random() % 400);
            for (int i = 0; i < records; ++i) {
                const auto [correct, incorrect] = RandomCounts(random);
                text += "quiz " + std::to_string(random() % 12) + "\r\nday " + std::to_string(i) + "\r\n" +
                        std::to_string(correct) + "\r\n" + std::to_string(incorrect) + "\r\n";
            }
        }
        std::vector<quizHistory> quizzes = ReadPerformanceText(texts[0]).quizzes;
        const std::vector<quizHistory> others = ReadPerformanceText(texts[1]).quizzes;
        if (!quizzes.empty()) {
            quizzes.push_back(quizzes.front()); // a copy viewing the same quiz
            AddAttempt(quizzes, quizzes.back().name, "later", 3, 1); // now a list of its own
            quizzes.erase(quizzes.begin() + ptrdiff_t(random() % quizzes.size()));  // a quiz reset
        }
        // Both texts draw on the same names, so the list can now hold two quizzes of one name with
        // different attempts.
        quizzes.insert(quizzes.end(), others.begin(), others.end());
        std::vector<quizHistory> expected;
        for (const quizHistory& quiz : quizzes)
            expected.push_back(WithPlainFigures(quiz));
        CalcStats(quizzes);
        ExpectSameFigures(quizzes, expected, "round " + std::to_string(round));
    }
}
