// Summary statistics of each quiz's attempts and the texts of the performance window's labels. Plain
// functions over the records of PerformanceFile.h; nothing fails here.
#pragma once

#include "performance/core/PerformanceFile.h"

#include <array>
#include <string>

// Fills highest, lowest (with their dates) and average of every quiz: average is the mean of the
// attempts' percentages; of equal best or worst percentages the earliest attempt gives the date.
void CalcStats(std::vector<quizHistory>& quizzes);

// The fourteen labels of the window, in this order.
enum class PerformanceLabel {
    Average, Attempts, Highest, HighestDate, Lowest, LowestDate, MostRecentScore, MostRecentDate,
    Attempt, Date, Correct, Incorrect, Total, Score,
};
inline constexpr size_t performanceLabelCount = 14;
using PerformanceLabelTexts = std::array<std::string, performanceLabelCount>;

// Prefix plus value for a selected quiz and attempt; prefixes alone without a quiz (quiz null), and
// the attempt labels' prefixes alone when selectedAttempt is not one of its attempts.
PerformanceLabelTexts PerformanceLabelTextsFor(const quizHistory* quiz, int32_t selectedAttempt);
