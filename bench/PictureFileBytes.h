// Pieces the benchmarks share for writing picture files of their own: little-endian fields and the
// run-length coding of one PCX line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

using Bytes = std::vector<uint8_t>;

inline void Put16(Bytes& out, uint32_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

inline void Put32(Bytes& out, uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// Runs of up to 63 bytes as a count byte (192 + run) and the value; a single byte below 192 as itself.
inline void AppendPcxRunLength(const Bytes& line, Bytes& out)
{
    size_t i = 0;
    while (i < line.size()) {
        size_t run = 1;
        while (i + run < line.size() && run < 63 && line[i + run] == line[i])
            ++run;
        if (run > 1 || line[i] >= 192) {
            out.push_back(uint8_t(192 + run));
            out.push_back(line[i]);
        } else {
            out.push_back(line[i]);
        }
        i += run;
    }
}
