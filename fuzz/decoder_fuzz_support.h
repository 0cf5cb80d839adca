// The common body of the bitmap-family fuzz targets: the decoder reads the input from memory into a
// fresh list, every record must hold exactly width * height pixels, and the list is released.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "image/ImageReader.h"
#include "image/fwkImage.h"
#include "image/fwkImageANI.h"
#include "image/fwkImageBMP.h"
#include "image/fwkImageICO.h"
#include "image/fwkImagePCXTGA.h"

// Pictures that would decode to between 2^22 and 2^27 pixels are valid, but their allocation alone takes
// seconds under the sanitizers and would starve the search; such claims are skipped. Claims above the
// limit, negative and overflowing ones still reach the decoder, which turns them away cheaply; the unit
// tests cover the large sizes.
inline bool WorthFuzzing(int64_t claimedPixels)
{
    return !(claimedPixels > (int64_t(1) << 22) && claimedPixels <= kMaxImagePixels);
}

inline int FuzzDecoder(const uint8_t* data, size_t size, ImageDecoder decode)
{
    static const bool started = [] {
        StartImage();
        return true;
    }();
    (void)started;
    ImageList list;
    NewImageFrame(list);
    ImageReader in(data, size);
    decode(in, list, 0, 0);
    for (const imageData* r = list.first(); r; r = r->next) {
        const size_t expected = r->width > 0 && r->height > 0 ? size_t(r->width) * size_t(r->height) : 0;
        if (r->pixels.size() != expected)
            std::abort();
    }
    return 0;
}
