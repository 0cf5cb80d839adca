/*
 * Turns the attempts of one quiz into dot positions for the stretch of attempts in view, and a
 * point back into a dot. LayoutGraph takes each column from GraphSlotX and each row from
 * CalcAttemptHeight. An index from GetDotIndex counts from the scroll position, so the two must be
 * added to get the attempt.
 */
#include "performance/core/PerformanceGraph.h"

#include <cstdlib>

int32_t CalcAttemptHeight(const attempt& entry, int32_t height)
{
    const int64_t total = int64_t{entry.correct} + int64_t{entry.incorrect};
    if (total == 0)
        return 0;
    // 64-bit: the bottom row times a large correct count does not fit in 32 bits.
    const int64_t bottom = int64_t{height} - 1;
    // With height 101, 3 correct and 1 incorrect give 100 - 300 / 4 = 25.
    const int64_t y = bottom - (bottom * entry.correct) / total;
    // A full score computes to 0 and is moved to 1, as row 0 means no answers.
    return y <= 0 ? 1 : static_cast<int32_t>(y);
}

int32_t GraphSlotX(int32_t slot, int32_t width)
{
    if (slot <= 0)
        return 1;
    if (slot >= graphAttemptsInView - 1)
        return width - 1;
    // The last gap takes up the division's remainder: at width 98, slot 8 is at 80 and slot 9 at
    // 97.
    return (width / 9) * slot;
}

GraphPicture LayoutGraph(const quizHistory* quiz, int32_t scrollPosition, int32_t selectedAttempt, int32_t width,
                         int32_t height)
{
    GraphPicture picture;
    if (!quiz)
        return picture;
    picture.hasQuiz = true;
    const int64_t count = static_cast<int64_t>(quiz->attempts.size());
    // An empty quiz also ends here, with hasQuiz set but no dots.
    if (scrollPosition < 0 || scrollPosition >= count)
        return picture;
    picture.penStart = {1, CalcAttemptHeight(quiz->attempts[size_t(scrollPosition)], height)};
    for (int64_t i = scrollPosition; i < scrollPosition + graphAttemptsInView && i < count; ++i) {
        const int32_t slot = static_cast<int32_t>(i - scrollPosition);
        picture.dots.push_back({GraphSlotX(slot, width), CalcAttemptHeight(quiz->attempts[size_t(i)], height)});
    }
    const int64_t ring = int64_t{selectedAttempt} - scrollPosition;
    if (ring >= 0 && ring < static_cast<int64_t>(picture.dots.size()))
        picture.ringedDot = static_cast<int32_t>(ring);
    return picture;
}

int32_t GetDotIndex(const std::vector<GraphPoint>& dots, int32_t x, int32_t y)
{
    // Where dots overlap, the earlier attempt wins.
    for (size_t i = 0; i < dots.size(); ++i) {
        if (std::llabs(int64_t{dots[i].x} - x) <= graphHitTolerance &&
            std::llabs(int64_t{dots[i].y} - y) <= graphHitTolerance)
            return static_cast<int32_t>(i);
    }
    return -1;
}

GraphScroll GraphScrollForQuiz(int32_t attemptCount)
{
    GraphScroll scroll;
    if (attemptCount < 0)
        return scroll;
    if (attemptCount > graphAttemptsInView) {
        // 25 attempts give 15, which shows attempts 15 to 24, counted from 0.
        scroll.maximum = attemptCount - graphAttemptsInView;
        scroll.enabled = true;
    }
    scroll.selectedAttempt = attemptCount > 0 ? attemptCount - 1 : 0;
    return scroll;
}
