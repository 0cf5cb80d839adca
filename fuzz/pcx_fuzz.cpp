// Feeds arbitrary bytes to DecodePCX from memory, then releases the list.
#include "decoder_fuzz_support.h"

namespace {

// The PCX header's claim: (x maximum - x minimum + 1) * (y maximum - y minimum + 1).
int64_t ClaimedPixels(const uint8_t* data, size_t size)
{
    if (size < 12)
        return 0;
    auto u16 = [&](size_t at) { return int64_t(data[at] | (data[at + 1] << 8)); };
    return (u16(8) - u16(4) + 1) * (u16(10) - u16(6) + 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!WorthFuzzing(ClaimedPixels(data, size)))
        return 0;
    return FuzzDecoder(data, size, DecodePCX);
}
