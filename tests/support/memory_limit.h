// Holds the process to the address space it uses now plus `room` bytes, for tests run in a forked child
// that must meet a memory limit. Address-sanitizer builds leave such tests out: the sanitizer's own
// reservations break under a limit.
#pragma once

#include <sys/resource.h>
#include <unistd.h>

#include <cstddef>
#include <fstream>

inline void LimitAddressSpaceToRoom(size_t room)
{
    std::ifstream statm("/proc/self/statm");
    rlim_t pages = 0;
    statm >> pages;
    const rlim_t limit = pages * rlim_t(::sysconf(_SC_PAGESIZE)) + rlim_t(room);
    const struct rlimit small {limit, limit};
    ::setrlimit(RLIMIT_AS, &small);
}
