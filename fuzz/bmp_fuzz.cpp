// Feeds arbitrary bytes to DecodeBMP from memory, then releases the list.
#include "decoder_fuzz_support.h"

namespace {

// The BMP header's claim: width at 18, height at 22 (negative: top-down).
int64_t ClaimedPixels(const uint8_t* data, size_t size)
{
    if (size < 26)
        return 0;
    auto s32 = [&](size_t at) {
        return int32_t(uint32_t(data[at]) | (uint32_t(data[at + 1]) << 8) | (uint32_t(data[at + 2]) << 16) |
                       (uint32_t(data[at + 3]) << 24));
    };
    const int64_t width = s32(18);
    const int64_t height = s32(22);
    return width * (height < 0 ? -height : height);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!WorthFuzzing(ClaimedPixels(data, size)))
        return 0;
    return FuzzDecoder(data, size, DecodeBMP);
}
