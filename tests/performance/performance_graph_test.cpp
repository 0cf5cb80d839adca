/*
 * Pins the graph's geometry as plain numbers, with no window involved: the row of an attempt, the
 * column of a slot, the whole picture, the dot under a point and the scroll range for a number of
 * attempts. The layout cases use a graph of 353 by 163 pixels whose width is shared by ten slots.
 * Rows count downwards, so a perfect score lies near the top.
 */
#include <gtest/gtest.h>

#include "performance/core/PerformanceGraph.h"

namespace {

quizHistory QuizOf(const std::vector<std::pair<int32_t, int32_t>>& counts)
{
    quizHistory quiz;
    quiz.name = std::string("q");
    for (auto [correct, incorrect] : counts)
        quiz.attempts.push_back(attempt{correct, incorrect});
    quiz.attemptCount = int32_t(quiz.attempts.size());
    return quiz;
}

} // namespace

TEST(PerformanceGraph, AttemptHeight)
{
    // The rows fit (H - 1) - (H - 1) * correct / total, held to at least 1: 2 of 3 at H = 163
    // gives 162 - 108 = 54. An attempt without answers gives 0 instead.
    struct Row {
        int32_t correct, incorrect, height, y;
    } rows[] = {
        {1, 0, 163, 1},   {0, 1, 163, 162}, {1, 1, 163, 81}, {0, 0, 163, 0},
        {2, 1, 163, 54},  {1, 2, 163, 108}, {1, 0, 1, 1},    {0, 5, 0, 1},
        {2147483647, 1, 163, 1}, {1, 2147483647, 163, 162}, // no 32-bit overflow of (H - 1) * correct
    };
    for (const Row& row : rows)
        EXPECT_EQ(CalcAttemptHeight(attempt{row.correct, row.incorrect}, row.height), row.y)
            << row.correct << "/" << row.incorrect << " H=" << row.height;
}

TEST(PerformanceGraph, SlotColumns)
{
    // Slot * 352 / 9 cut to a whole number: slot 5 gives 195.6, so 195. Slot 0 stands at 1, not 0.
    const int32_t expected[] = {1, 39, 78, 117, 156, 195, 234, 273, 312, 352};
    for (int32_t slot = 0; slot < 10; ++slot)
        EXPECT_EQ(GraphSlotX(slot, 353), expected[slot]) << slot;
}

TEST(PerformanceGraph, LayoutOfTheAttemptsInView)
{
    const quizHistory two = QuizOf({{1, 0}, {0, 1}});
    GraphPicture picture = LayoutGraph(&two, 0, 1, 353, 163);
    EXPECT_EQ(picture.dots, (std::vector<GraphPoint>{{1, 1}, {39, 162}}));
    EXPECT_EQ(picture.penStart, (GraphPoint{1, 1}));
    EXPECT_EQ(picture.ringedDot, 1);

    std::vector<std::pair<int32_t, int32_t>> counts;
    for (int i = 0; i < 12; ++i)
        counts.push_back({i, 11 - i});
    const quizHistory twelve = QuizOf(counts);
    // Scroll position 2 puts attempts 2 to 11 into the ten slots, so selected attempt 11 is dot 11
    // - 2 = 9.
    picture = LayoutGraph(&twelve, 2, 11, 353, 163);
    ASSERT_EQ(picture.dots.size(), 10u);
    EXPECT_EQ(picture.dots.front(), (GraphPoint{1, CalcAttemptHeight(twelve.attempts[2], 163)}));
    EXPECT_EQ(picture.dots.back(), (GraphPoint{352, 1}));
    EXPECT_EQ(picture.ringedDot, 9);

    EXPECT_EQ(LayoutGraph(&twelve, 0, 11, 353, 163).ringedDot, -1) << "selected attempt scrolled out of view";
    EXPECT_EQ(LayoutGraph(&twelve, 0, 0, 353, 163).ringedDot, 0);

    picture = LayoutGraph(nullptr, 0, 0, 353, 163);
    EXPECT_FALSE(picture.hasQuiz);
    EXPECT_TRUE(picture.dots.empty());
    EXPECT_TRUE(LayoutGraph(&two, 5, 0, 353, 163).dots.empty()) << "scroll position past the attempts";
}

TEST(PerformanceGraph, DotUnderAPoint)
{
    const std::vector<GraphPoint> dots = {{1, 1}, {39, 81}, {42, 83}};
    // (43, 81) lies 4 right of the first dot and misses it, but only 1 right of and 2 above the
    // second.
    struct Row {
        int32_t x, y, index;
    } rows[] = {
        {39, 81, 1}, {42, 78, 1}, {36, 84, 1}, // 3 away both ways still hits
        {43, 81, 2}, {40, 82, 1},              // overlapping: the left one wins
        {46, 81, -1}, {39, 89, -1}, {5, 1, -1}, {-3, 1, -1}, {-2, -2, 0},
    };
    for (const Row& row : rows)
        EXPECT_EQ(GetDotIndex(dots, row.x, row.y), row.index) << row.x << "," << row.y;
    EXPECT_EQ(GetDotIndex({}, 0, 0), -1);
}

TEST(PerformanceGraph, ScrollForAQuiz)
{
    // The maximum is the attempts beyond ten and the selection is the last attempt, neither going
    // below 0.
    struct Row {
        int32_t attempts, maximum;
        bool enabled;
        int32_t selected;
    } rows[] = {
        {-1, 0, false, 0}, {1, 0, false, 0}, {3, 0, false, 2}, {10, 0, false, 9}, {11, 1, true, 10}, {12, 2, true, 11},
    };
    for (const Row& row : rows) {
        const GraphScroll scroll = GraphScrollForQuiz(row.attempts);
        EXPECT_EQ(scroll.maximum, row.maximum) << row.attempts;
        EXPECT_EQ(scroll.enabled, row.enabled) << row.attempts;
        EXPECT_EQ(scroll.selectedAttempt, row.selected) << row.attempts;
    }
}
