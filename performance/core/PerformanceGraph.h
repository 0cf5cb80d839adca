// Geometry of the performance graph: where the dots of the attempts in view lie in a paint area of a
// given size, which dot a point hits, and the scroll range for a quiz. The window only paints what
// LayoutGraph returns, so everything a click or a drawing depends on is reachable without a display.
#pragma once

#include "performance/core/PerformanceFile.h"

#include <cstdint>
#include <vector>

inline constexpr int32_t graphAttemptsInView = 10;
inline constexpr int32_t graphLargeStep = 9;
inline constexpr int32_t graphDotRadius = 3;
inline constexpr int32_t graphRingRadius = 5;
inline constexpr int32_t graphHitTolerance = 3;

struct GraphPoint {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const GraphPoint&) const = default;
};

// Row of an attempt's dot in an area of the given height: 1 for 100%, height - 1 for 0%, 0 when the
// attempt has no answers at all.
int32_t CalcAttemptHeight(const attempt& entry, int32_t height);

// Column of slot 0 to 9 in an area of the given width: 1, then (width div 9) * slot, then width - 1.
int32_t GraphSlotX(int32_t slot, int32_t width);

// What one drawing shows: a line from penStart through every dot, left to right, and a ring around
// dots[ringedDot] when the selected attempt is in view (otherwise ringedDot is -1).
struct GraphPicture {
    bool hasQuiz = false;
    GraphPoint penStart;
    std::vector<GraphPoint> dots; // entry i is the attempt at scroll position + i
    int32_t ringedDot = -1;
};

GraphPicture LayoutGraph(const quizHistory* quiz, int32_t scrollPosition, int32_t selectedAttempt, int32_t width,
                         int32_t height);

// Index of the first dot whose centre is at most 3 pixels away from the point both ways, or -1.
int32_t GetDotIndex(const std::vector<GraphPoint>& dots, int32_t x, int32_t y);

// The scroll bar and the selected attempt when a quiz with attemptCount attempts is chosen (-1: none).
// The scroll position starts at the maximum, so the most recent attempts are in view.
struct GraphScroll {
    int32_t maximum = 0;
    bool enabled = false;
    int32_t selectedAttempt = 0;
};
GraphScroll GraphScrollForQuiz(int32_t attemptCount);
