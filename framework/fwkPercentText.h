// Percentage texts shared by the status bar, the completion lines and the performance window: fixed
// point with one decimal, the locale's decimal separator, halves rounded up, "%" appended (66.7%).
#pragma once

#include <cstdint>
#include <string>

// correct * 100 / (correct + incorrect) in double precision; 0 when the total is 0 or less.
double AttemptPercentage(int32_t correct, int32_t incorrect);

// The percentage text of a value (0 to 100 in practice).
std::string PercentageText(double percent);
