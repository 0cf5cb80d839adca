// ZSoft PCX (monochrome, 256 colours, three-plane true colour) and Truevision TGA (true-colour types 2
// and 10), read from in into the list's first record. The picture numbers are ignored.
#pragma once

#include <cstdint>

#include "image/ImageReader.h"
#include "image/fwkImage.h"

void DecodePCX(ImageReader& in, ImageList& list, int32_t firstPicture = 0, int32_t lastPicture = 0);
void DecodeTGA(ImageReader& in, ImageList& list, int32_t firstPicture = 0, int32_t lastPicture = 0);
