// GIF decoder: the first image of a GIF87a/GIF89a file, read from in, into the list's first record.
// The picture numbers are ignored.
//
// Failure shows in the record, never in a result. A file without a GIF signature, a screen over the
// pixel limit, or a block other than an extension or an image before the first image gives the error
// picture. Otherwise the screen is laid out black first, so an image that cannot be decoded, or whose
// data end early or break off, leaves black wherever no pixel arrived.
#pragma once

#include <cstdint>

#include "image/ImageReader.h"
#include "image/fwkImage.h"

void StartImageGIF();
void StopImageGIF();
void DecodeGIF(ImageReader& in, ImageList& list, int32_t firstPicture = 0, int32_t lastPicture = 0);
