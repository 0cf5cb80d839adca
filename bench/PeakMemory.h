// The resident memory a piece of work adds at its peak. Writing 5 to /proc/self/clear_refs starts the
// peak (VmHWM) afresh at what is resident now, so the peak after the work, less what was resident
// before it, is what the work took. Measure before other work leaves freed memory behind, which the
// work could reuse without the peak showing it.
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>

// Kilobytes from a line of /proc/self/status ("VmHWM:", "VmRSS:").
inline long StatusKilobytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::atol(line.c_str() + std::char_traits<char>::length(field));
    return 0;
}

template <class Work>
double PeakBytesAddedBy(Work&& work)
{
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = StatusKilobytes("VmRSS:");
    work();
    return double(StatusKilobytes("VmHWM:") - before) * 1024.0;
}
