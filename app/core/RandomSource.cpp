/*
 * Draws bounded numbers from a clock-seeded engine or a scripted queue.
 */
#include "app/core/RandomSource.h"

#include <chrono>

ClockRandomSource::ClockRandomSource()
    : engine_(uint32_t(std::chrono::system_clock::now().time_since_epoch().count()))
{
}

int32_t ClockRandomSource::Random(int32_t n)
{
    if (n < 1)
        return 0;
    return std::uniform_int_distribution<int32_t>(0, n - 1)(engine_);
}

int32_t ScriptedRandomSource::Random(int32_t n)
{
    if (draws_.empty() || n < 1)
        return 0;
    const int32_t draw = draws_.front();
    draws_.pop_front();
    // The remainder keeps the draw's sign: -1 with n = 3 gives -1, which the next line lifts to 2.
    const int32_t reduced = draw % n;
    return reduced < 0 ? reduced + n : reduced;
}
