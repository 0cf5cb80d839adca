// Feeds arbitrary bytes to DecodeANI through an in-memory data file, then releases the list.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "framework/fwkDataFile.h"
#include "image/fwkImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = [] {
        StartDataFileAt("/nonexistent-zeb-fuzz/");
        StartImage();
        return true;
    }();
    (void)started;
    const char* name = "fuzz.ani";
    AddMemoryFile(name, std::vector<uint8_t>(data, data + size));
    imageData* list = nullptr;
    NewImageFrame(list);
    DecodeANI(name, list, 0, 0);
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
