// Animated cursors (".ANI"): the pictures of every "icon" chunk of the RIFF file become records of the
// list, the first of them in the list's first record, the others appended behind it.
//
// Failure shows in the records, never in a result. A file that does not start with "RIFF" turns the
// first record into the error picture (invalid); a file with no "icon" chunk leaves it as it was. A chunk
// whose size is negative or passes the end of the file ends the walk quietly, keeping what was decoded.
// Inside an "icon" chunk, a short directory or a picture that cannot be read or decoded becomes the error
// picture and ends the walk; a PNG-compressed picture becomes the error picture and the rest of its chunk
// is dropped. The walk also ends when the list holds kMaxImageRecords records.
#pragma once

#include <cstdint>

#include "image/ImageReader.h"
#include "image/fwkImage.h"

// Every picture of every "icon" chunk; the picture numbers are ignored.
void DecodeANI(ImageReader& in, ImageList& list, int32_t firstPicture = 0, int32_t lastPicture = 0);
