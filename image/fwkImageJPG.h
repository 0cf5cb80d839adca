// Baseline JPEG decoder: SOF0 files with Huffman coding, read from in, into the list's first record.
// The reconstruction follows a fixed integer arithmetic exactly; tables are built by StartImageJPG.
// The picture numbers are ignored.
//
// Failure shows in the record, never in a result. A frame over the pixel limit, with component
// identifiers or sampling the decoder does not take, or a scan that is not one interleaved scan of the
// frame's components leaves the record empty (no size, no pixels), which the caller shows as an invalid
// picture. Once a frame is read, anything else that goes wrong (a bad segment, data that end early or
// break off, no scan at all) ends the decoding with the picture black wherever no block was decoded.
#pragma once

#include <cstdint>

#include "image/ImageReader.h"
#include "image/fwkImage.h"

void StartImageJPG();
void StopImageJPG();
void DecodeJPEG(ImageReader& in, ImageList& list, int32_t firstPicture = 0, int32_t lastPicture = 0);
