// Windows bitmaps (".BMP"): uncompressed and bit-field bodies at depths 1, 2, 4, 8, 16, 24 and 32, read
// from in into the list's first record. Icons and cursors (fwkImageICO.h) and animated cursors
// (fwkImageANI.h) share the bitmap body (fwkImageBMPBody.h).
//
// Failure shows in the first record, never in a result: headers (with their bit-field masks) that are
// short or not "BM", another compression, an impossible size, or a colour table or indexed rows (depths
// 1 to 8) the file does not hold give the error picture (invalid). Pixel data at 16, 24 or 32 bits that
// end early are no fault: the picture is loaded, and the rows they do not reach are black. Another depth,
// or pixel data that cannot be reached at all, gives a black picture of the stated size.
#pragma once

#include <cstdint>

#include "image/ImageReader.h"
#include "image/fwkImage.h"

// The picture numbers are ignored.
void DecodeBMP(ImageReader& in, ImageList& list, int32_t firstPicture = 0, int32_t lastPicture = 0);
