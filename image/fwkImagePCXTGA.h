// ZSoft PCX (monochrome, 256 colours, three-plane true colour) and Truevision TGA (true-colour types 2
// and 10), read from in into the list's first record. The picture numbers are ignored.
//
// Failure shows in the first record, never in a result; a bad file gives the error picture (invalid).
// PCX: a short header, an impossible size, another plane layout, a palette that cannot be read, or
// run-length data that end before the last line. TGA: a short header, another type, an impossible size,
// or uncompressed pixels the file does not hold. Run-length TGA data that end early are no fault (the
// rest of the picture is black) unless the file fails to give bytes its size promises.
#pragma once

#include <cstdint>

#include "image/ImageReader.h"
#include "image/fwkImage.h"

void DecodePCX(ImageReader& in, ImageList& list, int32_t firstPicture = 0, int32_t lastPicture = 0);
void DecodeTGA(ImageReader& in, ImageList& list, int32_t firstPicture = 0, int32_t lastPicture = 0);
