// DecodeGIF on arbitrary bytes read from memory.
#include <cstdint>
#include <cstdlib>

#include "image/ImageReader.h"
#include "image/fwkImage.h"
#include "image/fwkImageGIF.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = [] {
        StartImageGIF();
        return true;
    }();
    (void)started;
    // Screens above 4 megapixels only cost time here (the size limit has its own tests).
    if (size >= 10 && uint64_t(data[6] | data[7] << 8) * uint64_t(data[8] | data[9] << 8) > (uint64_t(1) << 22))
        return 0;
    ImageList list;
    NewImageFrame(list);
    ImageReader in(data, size);
    DecodeGIF(in, list);
    // The record is always whole: width times height pixels, and the decoder never adds records.
    if (list->width < 0 || list->height < 0 ||
        list->pixels.size() != size_t(list->width) * size_t(list->height) || list->next != nullptr)
        std::abort();
    return 0;
}
