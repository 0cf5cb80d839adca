// Timing a piece of work against its reference in the same run: every run of the work is followed by one
// run of the reference, so a disturbance of the machine weighs on both alike. The benchmark's iteration
// time is the work's (register the benchmark with UseManualTime()); the counter is the work's total time
// divided by the reference's.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>

template <class Work, class Reference>
void TimeAgainstReference(benchmark::State& state, const char* counter, Work&& work, Reference&& reference)
{
    using Clock = std::chrono::steady_clock;
    double workSeconds = 0;
    double referenceSeconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        work();
        const auto worked = Clock::now();
        reference();
        const auto referenced = Clock::now();
        const double seconds = std::chrono::duration<double>(worked - start).count();
        state.SetIterationTime(seconds);
        workSeconds += seconds;
        referenceSeconds += std::chrono::duration<double>(referenced - worked).count();
    }
    if (referenceSeconds > 0)
        state.counters[counter] = workSeconds / referenceSeconds;
}
