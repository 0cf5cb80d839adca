// Baseline JPEG decoder: SOF0 files with Huffman coding, read from in, into the list's first record.
// The reconstruction follows a fixed integer arithmetic exactly; tables are built by StartImageJPG.
// The picture numbers are ignored.
#pragma once

#include <cstdint>

#include "image/ImageReader.h"
#include "image/fwkImage.h"

void StartImageJPG();
void StopImageJPG();
void DecodeJPEG(ImageReader& in, ImageList& list, int32_t firstPicture = 0, int32_t lastPicture = 0);
