// GIF decoder: the first image of a GIF87a/GIF89a file, read from in, into the list's first record.
// The picture numbers are ignored.
#pragma once

#include <cstdint>

#include "image/ImageReader.h"
#include "image/fwkImage.h"

void StartImageGIF();
void StopImageGIF();
void DecodeGIF(ImageReader& in, ImageList& list, int32_t firstPicture = 0, int32_t lastPicture = 0);
