#include "framework/fwkPercentText.h"

#include <charconv>
#include <cmath>
#include <langinfo.h>

double AttemptPercentage(int32_t correct, int32_t incorrect)
{
    const int64_t total = int64_t(correct) + int64_t(incorrect);
    if (total <= 0)
        return 0.0;
    return double(correct) * 100.0 / double(total);
}

namespace {
// The radix character of LC_NUMERIC, as localeconv() gives it, without rebuilding its whole record.
char localeDecimalSeparator()
{
    const char* radix = ::nl_langinfo(RADIXCHAR);
    return (radix && radix[0]) ? radix[0] : '.';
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
    // Built in one buffer: the performance window formats three of these for every quiz.
    char text[32];
    char* end = text;
    if (negative && tenths != 0)
        *end++ = '-';
    end = std::to_chars(end, text + sizeof text - 3, tenths / 10).ptr;
    *end++ = localeDecimalSeparator();
    *end++ = char('0' + tenths % 10);
    *end++ = '%';
    return std::string(text, size_t(end - text));
}
