// DecodeJPEG on arbitrary bytes read from memory, on the calling thread alone. Small pictures are
// decoded a second time on several threads with the portable kernel set, and both results must agree.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "image/ImageReader.h"
#include "image/fwkImage.h"
#include "image/fwkImageJPG.h"
#include "image/fwkImageJPGScan.h"
#include "image/fwkImageJPGTransform.h"

namespace {

// Pictures above 4 megapixels only cost time here (the size limit has its own tests): skip inputs
// in which any SOF0 segment claims one.
bool ClaimsLargePicture(const uint8_t* data, size_t size)
{
    for (size_t i = 0; i + 9 <= size; ++i) {
        if (data[i] == 0xFF && data[i + 1] == 0xC0) {
            const uint64_t height = uint64_t(data[i + 5]) << 8 | data[i + 6];
            const uint64_t width = uint64_t(data[i + 7]) << 8 | data[i + 8];
            if (width * height > (uint64_t(1) << 22))
                return true;
        }
    }
    return false;
}

ImageList Decode(const std::vector<uint8_t>& bytes)
{
    ImageList list;
    NewImageFrame(list);
    ImageReader in(bytes);
    DecodeJPEG(in, list);
    // The record is always whole: width times height pixels, or nothing.
    if (list->width < 0 || list->height < 0 ||
        list->pixels.size() != size_t(list->width) * size_t(list->height) || list->next != nullptr)
        std::abort();
    return list;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = [] {
        StartImageJPG();
        return true;
    }();
    (void)started;
    if (ClaimsLargePicture(data, size))
        return 0;
    const std::vector<uint8_t> bytes(data, data + size);

    static const std::vector<const jpeg::Kernels*> sets = jpeg::AvailableKernels();
    jpeg::UseKernels(*sets.back());
    jpeg::SetScanThreading({1, 0});
    const ImageList first = Decode(bytes);
    if (first->pixels.size() <= (size_t(1) << 20)) {
        // Every picture on several threads, with the portable set where there is another.
        jpeg::UseKernels(*sets.front());
        jpeg::SetScanThreading({3, 0});
        const ImageList second = Decode(bytes);
        jpeg::UseKernels(*sets.back());
        jpeg::SetScanThreading({1, 0});
        if (second->width != first->width || second->height != first->height || second->pixels != first->pixels)
            std::abort();
    }
    return 0;
}
