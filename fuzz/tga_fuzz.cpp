// Feeds arbitrary bytes to DecodeTGA through an in-memory data file, then releases the list.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "framework/fwkDataFile.h"
#include "image/fwkImage.h"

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
    const char* name = "fuzz.tga";
    AddMemoryFile(name, std::vector<uint8_t>(data, data + size));
    imageData* list = nullptr;
    NewImageFrame(list);
    DecodeTGA(name, list);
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
