// Feeds arbitrary bytes to DecodeBMP through an in-memory data file, then releases the list.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "framework/fwkDataFile.h"
#include "image/fwkImage.h"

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

// Pictures that would decode to between 2^22 and 2^27 pixels are skipped: they are valid, but their
// allocation alone takes seconds under the sanitizers and would starve the search. Claims above the
// limit, negative and overflowing ones still reach the decoder, which turns them away cheaply; the
// unit tests cover the large sizes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = [] {
        StartDataFileAt("/nonexistent-zeb-fuzz/");
        StartImage();
        return true;
    }();
    (void)started;
    const int64_t claimed = ClaimedPixels(data, size);
    if (claimed > (int64_t(1) << 22) && claimed <= kMaxImagePixels)
        return 0;
    const char* name = "fuzz.bmp";
    AddMemoryFile(name, std::vector<uint8_t>(data, data + size));
    imageData* list = nullptr;
    NewImageFrame(list);
    DecodeBMP(name, list);
    // Every record holds exactly width * height pixels, whatever the input.
    for (const imageData* r = list; r; r = r->next) {
        const size_t expected = r->width > 0 && r->height > 0 ? size_t(r->width) * size_t(r->height) : 0;
        if (r->pixels.size() != expected)
            std::abort();
    }
    FreeImage(list);
    ClearMemoryFiles();
    return 0;
}
