// Percentage texts shared by the status bar, the completion lines and the performance window: fixed
// point with one decimal, the locale's decimal separator, halves rounded up, "%" appended (66.7%).
#pragma once

#include <cstdint>
#include <string>

// correct * 100 / (correct + incorrect) in double precision; 0 when the total is 0 or less.
double AttemptPercentage(int32_t correct, int32_t incorrect);

// AttemptPercentage of counts below 64 each, at correct * 64 + incorrect: worked out once, as looking
// one up costs less than the division and nearly every attempt is that small.
inline constexpr int32_t smallPercentageCounts = 64;
const double* SmallAttemptPercentages();

// The percentage text of a value (0 to 100 in practice).
std::string PercentageText(double percent);
