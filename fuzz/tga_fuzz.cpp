// Feeds arbitrary bytes to DecodeTGA from memory, then releases the list.
#include "decoder_fuzz_support.h"

namespace {

// The TGA header's claim: width * height.
int64_t ClaimedPixels(const uint8_t* data, size_t size)
{
    if (size < 16)
        return 0;
    auto u16 = [&](size_t at) { return int64_t(data[at] | (data[at + 1] << 8)); };
    return u16(12) * u16(14);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!WorthFuzzing(ClaimedPixels(data, size)))
        return 0;
    return FuzzDecoder(data, size, DecodeTGA);
}
