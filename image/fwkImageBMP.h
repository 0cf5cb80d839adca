// The Windows bitmap family: bitmaps (".BMP"), icons and cursors (".ICO", ".CUR") and animated cursors
// (".ANI"). Each decoder reads the whole file from in and fills the list: the first picture goes into
// the list's first record, further pictures of an icon or animated cursor are appended behind it.
#pragma once

#include <cstdint>

#include "image/ImageReader.h"
#include "image/fwkImage.h"

// The picture numbers are ignored.
void DecodeBMP(ImageReader& in, ImageList& list, int32_t firstPicture = 0, int32_t lastPicture = 0);
// Pictures firstPicture to lastPicture (1-based; below 1 means the first, and 0 or past the count the
// last); the first of them fills the list's first record.
void DecodeICO(ImageReader& in, ImageList& list, int32_t firstPicture = 0, int32_t lastPicture = 0);
// Every picture of every "icon" chunk; the picture numbers are ignored.
void DecodeANI(ImageReader& in, ImageList& list, int32_t firstPicture = 0, int32_t lastPicture = 0);
