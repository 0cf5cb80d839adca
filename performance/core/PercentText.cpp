#include "performance/core/PercentText.h"

#include <clocale>
#include <cmath>

double AttemptPercentage(int32_t correct, int32_t incorrect)
{
    const int64_t total = int64_t(correct) + int64_t(incorrect);
    if (total <= 0)
        return 0.0;
    return double(correct) * 100.0 / double(total);
}

namespace {
char localeDecimalSeparator()
{
    const std::lconv* conv = std::localeconv();
    return (conv && conv->decimal_point && conv->decimal_point[0]) ? conv->decimal_point[0] : '.';
}
} // namespace

std::string PercentageText(double percent)
{
    if (!std::isfinite(percent))
        percent = 0.0;
    const bool negative = percent < 0;
    // A decimal half such as 0.15 is stored just below itself in binary; a small tolerance lets it
    // round up as it would on paper.
    const double scaled = std::fabs(percent) * 10.0;
    const double whole = std::floor(scaled);
    const long long tenths = (long long)whole + (scaled - whole >= 0.5 - 1e-9 ? 1 : 0);
    std::string text = (negative && tenths != 0) ? "-" : "";
    text += std::to_string(tenths / 10);
    text += localeDecimalSeparator();
    text += char('0' + tenths % 10);
    text += '%';
    return text;
}
